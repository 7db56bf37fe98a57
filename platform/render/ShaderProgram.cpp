/*
 * Turns a pass's GLSL text into a linked program and later applies that program for a draw. Build
 * compiles both stages behind a shared prelude, links them, then stores each active uniform with
 * its location, property id and kind, so Bind needs no name lookups. Bind selects the program,
 * sets the pass's render state and walks the stored list, resolving values through the draw's
 * property sheets. Building, binding and releasing all call GL directly, so the context must be
 * current for each.
 */
#include "platform/render/ShaderProgram.h"

#include <cstdio>
#include <memory>

#include "platform/render/GL.h"
#include "platform/render/GpuTextures.h"

// Two steps let the argument expand before # quotes it: the prelude receives "200" rather than the
// macro's name.
#define HUB_STR2(x) #x
#define HUB_STR(x) HUB_STR2(x)
#define HUB_MAX_INSTANCES 200
// Ties the array length in the GLSL text to the limit seen by C++ code; changing just one stops
// the build.
static_assert(HUB_MAX_INSTANCES == Engine::ShaderProgram::kMaxInstances);

namespace Engine {
namespace {

// Vertex data must be fed at these attribute locations. The define lets the same vertex code say
// _ObjectToWorld in both variants, with gl_InstanceID picking the matrix when instancing. The
// block takes 200 * 64 = 12800 bytes, under the 16384 that GLES 3.0 guarantees for a uniform
// block, so more than 256 matrices would not fit everywhere.
const char* kVertexPrelude =
    "layout(location = 0) in vec3 a_position;\n"
    "layout(location = 1) in vec4 a_color;\n"
    "layout(location = 2) in vec2 a_uv0;\n"
    "layout(location = 3) in vec2 a_uv1;\n"
    "layout(location = 4) in vec3 a_normal;\n"
    "#ifdef INSTANCING_ON\n"
    "layout(std140) uniform _InstanceBlock { mat4 _InstanceToWorld[" HUB_STR(HUB_MAX_INSTANCES) "]; };\n"
    "#define _ObjectToWorld _InstanceToWorld[gl_InstanceID]\n"
    "#else\n"
    "uniform mat4 _ObjectToWorld;\n"
    "#endif\n"
    "uniform mat4 _MatrixVP;\n";

// On failure returns 0, puts the stage and the log's first line into `error` and deletes the
// shader object, so the caller has nothing to free. Success leaves `error` as it was.
GLuint Compile(GLenum kind, const std::string& src, std::string& error) {
    GLuint s = glCreateShader(kind);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::string line(log);
        if (auto nl = line.find('\n'); nl != std::string::npos) line.resize(nl);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + line;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Numbers outside 1..7 become GL_ALWAYS. For depth, Bind handles 0 before calling this; a stencil
// comparison of 0 passes everywhere.
GLenum CompareFunc(int f) {
    switch (f) {
        case 1: return GL_NEVER;
        case 2: return GL_LESS;
        case 3: return GL_EQUAL;
        case 4: return GL_LEQUAL;
        case 5: return GL_GREATER;
        case 6: return GL_NOTEQUAL;
        case 7: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

GLenum StencilOp(int op) {
    switch (op) {
        case 1: return GL_ZERO;
        case 2: return GL_REPLACE;
        case 3: return GL_INCR;
        case 4: return GL_DECR;
        case 5: return GL_INVERT;
        case 6: return GL_INCR_WRAP;
        case 7: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

// Needs at least one character before the suffix and writes `stem` just on a match: "_MainTex_ST"
// gives "_MainTex", while a bare "_ST" does not match.
bool EndsWith(const std::string& s, const char* suffix, std::string& stem) {
    const size_t n = std::char_traits<char>::length(suffix);
    if (s.size() <= n || s.compare(s.size() - n, n, suffix) != 0) return false;
    stem = s.substr(0, s.size() - n);
    return true;
}

}  // namespace

std::shared_ptr<ShaderProgram> ShaderProgram::Build(const ShaderPass& pass, const std::string& defines, std::string& error) {
    // #version has to come first in GLSL source, and the defines must precede the prelude, which
    // tests INSTANCING_ON.
    const std::string head = "#version 300 es\nprecision highp float;\nprecision highp int;\n" + defines;
    // The #line directive restarts numbering, so compiler messages count from the pass's own block
    // instead of from the prelude and defines.
    GLuint vs = Compile(GL_VERTEX_SHADER, head + kVertexPrelude + "#line 1\n" + pass.vertex, error);
    if (!vs) return nullptr;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, head + "#line 1\n" + pass.fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return nullptr;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // GL keeps an attached shader alive until its program is deleted, so from here deleting the
    // program frees all three, also when linking failed.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(prog, sizeof log, nullptr, log);
        std::string line(log);
        if (auto nl = line.find('\n'); nl != std::string::npos) line.resize(nl);
        error = "link: " + line;
        glDeleteProgram(prog);
        return nullptr;
    }
    auto p = std::shared_ptr<ShaderProgram>(new ShaderProgram());
    p->mProgram = prog;
    // Variants without the block report an invalid index. The binding is stored in the program, so
    // setting it once here is enough.
    if (const GLuint block = glGetUniformBlockIndex(prog, "_InstanceBlock"); block != GL_INVALID_INDEX)
        glUniformBlockBinding(prog, block, kInstanceBinding);
    GLint count = 0;
    glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char nameBuf[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof nameBuf, nullptr, &size, &type, nameBuf);
        std::string n(nameBuf);
        // Arrays are reported as "name[0]"; cutting at the bracket leaves the property name.
        // Members of the instance block are listed too, but their location is -1, for which GL
        // ignores glUniform calls.
        if (auto br = n.find('['); br != std::string::npos) n.resize(br);
        Uniform u;
        u.location = glGetUniformLocation(prog, n.c_str());
        u.type = type;
        u.id = Shader::PropertyToID(n);
        std::string stem;
        if (n == "_ObjectToWorld") u.kind = 3;
        else if (n == "_MatrixVP") u.kind = 4;
        else if (EndsWith(n, "_ST", stem)) u.kind = 1, u.texId = Shader::PropertyToID(stem);
        else if (EndsWith(n, "_TexelSize", stem)) u.kind = 2, u.texId = Shader::PropertyToID(stem);
        p->mUniforms.push_back(u);
    }
    return p;
}

ShaderProgram::~ShaderProgram() { ReleaseGpu(); }

// Zeroing the name makes a second call harmless, which matters because the destructor calls this
// again after an explicit release.
void ShaderProgram::ReleaseGpu() {
    if (mProgram) glDeleteProgram(mProgram);
    mProgram = 0;
}

void ShaderProgram::Bind(const Shader& shader, const ShaderPassState& s, const DrawProperties& p) const {
    const PropertySheet& globals = Shader::globals();
    // The first sheet that has the id wins. A miss returns false and leaves `out` alone, so
    // callers can preset their own fallback.
    auto number = [&](int id, Vector4& out) -> bool {
        if (p.block)
            if (const Vector4* v = p.block->FindVector(id)) return out = *v, true;
        if (p.material)
            if (const Vector4* v = p.material->FindVector(id)) return out = *v, true;
        if (const Vector4* v = globals.FindVector(id)) return out = *v, true;
        if (const ShaderProperty* prop = shader.FindProperty(id)) return out = prop->defaultValue, true;
        return false;
    };
    auto texture = [&](int id) -> const Texture* {
        Texture* t = nullptr;
        if (p.block && p.block->FindTexture(id, t)) return t;
        if (p.material && p.material->FindTexture(id, t)) return t;
        if (globals.FindTexture(id, t)) return t;
        return nullptr;
    };
    // A property that is found nowhere falls back to the literal. The result is truncated to int,
    // so 2.9 counts as 2.
    auto stateNumber = [&](const ShaderStateValue& v) {
        if (!v.property) return static_cast<int>(v.literal);
        Vector4 out{v.literal, 0, 0, 0};
        number(v.property, out);
        return static_cast<int>(out.x);
    };

    // Must come before the uniform loop, since glUniform calls write to the program in use.
    glUseProgram(mProgram);
    if (s.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(static_cast<GLenum>(s.srcBlend), static_cast<GLenum>(s.dstBlend));
        glBlendEquation(s.blendOp ? static_cast<GLenum>(s.blendOp) : GL_FUNC_ADD);
    } else {
        glDisable(GL_BLEND);
    }
    glDepthMask(s.zwrite ? GL_TRUE : GL_FALSE);
    // Always without depth writes has no effect on depth, so the test can be off. Always with
    // writes must keep it on, because GL writes no depth while the test is disabled.
    if (s.ztest == 0 || (s.ztest == 8 && !s.zwrite)) {
        glDisable(GL_DEPTH_TEST);
    } else {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(s.ztest));
    }
    glFrontFace(GL_CW);  // clockwise triangles face the camera
    if (s.cull == 0) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(s.cull == 1 ? GL_FRONT : GL_BACK);
    }
    const int mask = stateNumber(s.colorMask);
    // Bits from high to low are red, green, blue, alpha: 15 writes all four, 14 keeps the target's
    // alpha, 0 writes no colour.
    glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
    const int comp = s.stencil ? stateNumber(s.stencilComp) : 0;
    // Comparison 8 (Always) with operation 0 (Keep) neither rejects nor changes anything, so the
    // test stays off. Always with Replace still enables it, as a pass that only marks the stencil
    // needs.
    if (s.stencil && (comp != 8 || stateNumber(s.stencilOp) != 0)) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(CompareFunc(comp), stateNumber(s.stencilRef), static_cast<GLuint>(stateNumber(s.stencilReadMask)));
        glStencilMask(static_cast<GLuint>(stateNumber(s.stencilWriteMask)));
        const GLenum op = StencilOp(stateNumber(s.stencilOp));
        glStencilOp(GL_KEEP, GL_KEEP, op);
    } else {
        glDisable(GL_STENCIL_TEST);
    }

    int unit = 0;
    for (const Uniform& u : mUniforms) {
        switch (u.kind) {
            case 3: glUniformMatrix4fv(u.location, 1, GL_FALSE, p.objectToWorld.m); continue;
            case 4: glUniformMatrix4fv(u.location, 1, GL_FALSE, p.viewProjection.m); continue;
            case 1: {
                Vector4 st{1, 1, 0, 0};
                // Scale and offset set along with a texture come before a plain vector named
                // "_X_ST", so the material's textureST beats such a vector even in the block.
                // Without either, {1, 1, 0, 0} leaves UVs unchanged.
                if (p.block && p.block->textureST.count(u.texId)) st = p.block->textureST.at(u.texId);
                else if (p.material && p.material->textureST.count(u.texId)) st = p.material->textureST.at(u.texId);
                else if (!number(u.id, st)) st = {1, 1, 0, 0};
                glUniform4f(u.location, st.x, st.y, st.z, st.w);
                continue;
            }
            case 2: {
                const Texture* t = texture(u.texId);
                // A 256 x 128 texture gives (1/256, 1/128, 256, 128). No texture counts as 1 x 1,
                // which avoids dividing by a missing size.
                const float w = t ? static_cast<float>(t->width()) : 1.f, h = t ? static_cast<float>(t->height()) : 1.f;
                glUniform4f(u.location, 1.f / w, 1.f / h, w, h);
                continue;
            }
            default: break;
        }
        if (u.type == GL_SAMPLER_2D) {
            // Units are handed out from 0 in list order on each bind, and the sampler is pointed
            // at the unit its texture just got.
            Gpu::BindTexture(texture(u.id), unit);
            glUniform1i(u.location, unit);
            ++unit;
            continue;
        }
        if (u.type == GL_FLOAT_MAT4) {
            const Matrix4x4* m = nullptr;
            if (p.block) m = p.block->FindMatrix(u.id);
            if (!m && p.material) m = p.material->FindMatrix(u.id);
            if (!m) m = globals.FindMatrix(u.id);
            Matrix4x4 id;
            glUniformMatrix4fv(u.location, 1, GL_FALSE, m ? m->m : id.m);
            continue;
        }
        Vector4 v;
        number(u.id, v);
        switch (u.type) {
            case GL_FLOAT: glUniform1f(u.location, v.x); break;
            case GL_FLOAT_VEC2: glUniform2f(u.location, v.x, v.y); break;
            case GL_FLOAT_VEC3: glUniform3f(u.location, v.x, v.y, v.z); break;
            case GL_FLOAT_VEC4: glUniform4f(u.location, v.x, v.y, v.z, v.w); break;
            case GL_INT: glUniform1i(u.location, static_cast<int>(v.x)); break;
            default: break;
        }
    }
    // Leaves unit 0 selected, so later texture calls do not land on whichever unit was used last.
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace Engine
