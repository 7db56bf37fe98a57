/*
 * Draws meshes at once with a material, and builds blits, instancing and command buffer runs on
 * top of that. The instanced draw and Blit both end in DrawMeshNow, which picks the shader passes
 * and counts the draws. DrawMeshNow binds no target, so its callers must have bound one; Blit does
 * this itself through BindTarget. Most entry points do nothing when no graphics device is
 * available.
 */
#include "platform/render/Graphics.h"

#include <algorithm>
#include <cmath>

#include "platform/render/CommandBuffer.h"
#include "platform/render/GL.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderProgram.h"

namespace Engine {
namespace {
// Counts passes drawn, so a mesh with two drawn passes adds 2, while an instanced batch adds 1 per
// pass.
int sDrawCalls = 0;
}

// Null selects the screen. Callers should skip their drawing on false, since the wanted target is
// then not bound.
bool Graphics::BindTarget(RenderTexture* rt) {
    if (!GraphicsDevice::Available()) return false;
    return rt ? rt->Bind() : GraphicsDevice::BindScreen();
}

void Graphics::DrawMeshNow(Mesh& mesh, int submesh, const Matrix4x4& objectToWorld, const Matrix4x4& viewProjection,
                           Material& material, int pass, const PropertySheet* block,
                           const std::set<std::string>* extraKeywords, int instances) {
    if (!GraphicsDevice::Available()) return;
    Shader* shader = material.shader();
    if (!shader) shader = Shader::ErrorShader();
    // Works on a copy, so extra keywords such as the instancing one don't stick to the material.
    std::set<std::string> keywords = material.keywords();
    if (extraKeywords) keywords.insert(extraKeywords->begin(), extraKeywords->end());
    DrawProperties p{&material.values(), block, objectToWorld, viewProjection};
    // A negative pass means the whole shader: with 3 passes, -1 runs 0 to 2. A pass number of 3 or
    // more draws nothing, as the loop also checks the count.
    const int first = pass < 0 ? 0 : pass, last = pass < 0 ? shader->passCount() - 1 : pass;
    for (int i = first; i <= last && i < shader->passCount(); ++i) {
        ShaderProgram* prog = shader->Program(i, keywords);
        // A pass without a program is left out, and the remaining passes still draw.
        if (!prog) continue;
        prog->Bind(*shader, shader->pass(i).state, p);
        mesh.DrawSubmesh(submesh, instances);
        ++sDrawCalls;
    }
}

void Graphics::DrawMeshInstancedNow(Mesh& mesh, int submesh, const std::vector<Matrix4x4>& matrices,
                                    const Matrix4x4& viewProjection, Material& material, int pass,
                                    const PropertySheet* block) {
    if (!GraphicsDevice::Available() || matrices.empty()) return;
    Shader* shader = material.shader();
    const bool instanced = material.enableInstancing && shader &&
                           std::find(shader->keywords().begin(), shader->keywords().end(), "INSTANCING_ON") !=
                               shader->keywords().end();
    // Unless the material enables instancing and its shader declares the keyword, each matrix
    // becomes a separate draw with the same material and properties.
    if (!instanced) {
        for (const Matrix4x4& m : matrices) DrawMeshNow(mesh, submesh, m, viewProjection, material, pass, block);
        return;
    }
    static_assert(sizeof(Matrix4x4) == 64);
    static GLuint ubo = 0;
    if (!ubo) {
        glGenBuffers(1, &ubo);
        glBindBuffer(GL_UNIFORM_BUFFER, ubo);
        // Sized once for a full batch, so the loop below can refill it without allocating.
        glBufferData(GL_UNIFORM_BUFFER, ShaderProgram::kMaxInstances * sizeof(Matrix4x4), nullptr, GL_DYNAMIC_DRAW);
    }
    static const std::set<std::string> keyword{"INSTANCING_ON"};
    // Splits the list into batches that fit the buffer. If the limit were 100, 250 matrices would
    // go out as 100, 100 and 50.
    for (size_t at = 0; at < matrices.size(); at += ShaderProgram::kMaxInstances) {
        const size_t n = std::min(matrices.size() - at, static_cast<size_t>(ShaderProgram::kMaxInstances));
        glBindBuffer(GL_UNIFORM_BUFFER, ubo);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(n * sizeof(Matrix4x4)), matrices[at].m);
        glBindBufferBase(GL_UNIFORM_BUFFER, ShaderProgram::kInstanceBinding, ubo);
        // The object matrix is identity because the instance matrices travel in the uniform
        // buffer; the added keyword selects the instanced shader variant.
        DrawMeshNow(mesh, submesh, Matrix4x4::identity(), viewProjection, material, pass, block, &keyword,
                    static_cast<int>(n));
    }
}

void Graphics::Blit(Texture* src, RenderTexture* dst) { Blit(src, dst, nullptr, -1); }

void Graphics::Blit(Texture* src, RenderTexture* dst, Material* material, int pass) {
    if (!BindTarget(dst)) return;
    // Looked up once, at the first blit whose target binds, and kept from then on. The error
    // shader stands in if the copy shader isn't found.
    static Ref<Shader> copyShader(Shader::Find("Hidden/BlitCopy"));
    static Material copy(copyShader ? copyShader.get() : Shader::ErrorShader());
    Material& m = material ? *material : copy;
    PropertySheet block;
    // The source goes into a property block, so neither the caller's material nor the shared copy
    // material is changed.
    block.textures[Shader::PropertyToID("_MainTex")] = Ref<Texture>(src);
    // This projection maps 0..1 on both axes to the full -1..1 clip range.
    DrawMeshNow(*Mesh::Quad(), 0, Matrix4x4::identity(), Ortho(0, 1, 0, 1, -1, 1), m, pass, &block);
    RenderTexture::SetActive(dst);
}

void Graphics::ExecuteCommandBuffer(CommandBuffer& cb) {
    if (!GraphicsDevice::Available()) return;
    // Runs against the active target (its size stands for the camera's), which is active again afterwards.
    RenderTexture* active = RenderTexture::active();
    CommandContext ctx;
    ctx.cameraTarget = active;
    ctx.current = active;
    ctx.cameraWidth = active ? active->width() : GraphicsDevice::ScreenWidth();
    ctx.cameraHeight = active ? active->height() : GraphicsDevice::ScreenHeight();
    ctx.viewProjection = Matrix4x4::identity();
    // The buffer may end with another target bound and active, hence both are set back below.
    cb.Execute(ctx);
    RenderTexture::SetActive(active);
    BindTarget(active);
}

void Graphics::Finish() {
    if (GraphicsDevice::Available()) glFinish();
}

void Graphics::ClearStencil() {
    if (!GraphicsDevice::Available()) return;
    // The clear obeys the stencil write mask, so all eight bits are enabled first. It affects the
    // framebuffer bound at the time.
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
}

int Graphics::drawCalls() { return sDrawCalls; }
void Graphics::ResetStats() { sDrawCalls = 0; }

// Maps the box to -1..1 on each axis. With l = 0 and r = 1 the x scale is 2 and the offset -1, so
// 0.5 lands on 0. Opposite bounds must differ, as their difference is a divisor.
Matrix4x4 Graphics::Ortho(float l, float r, float b, float t, float n, float f) {
    Matrix4x4 m;
    m.At(0, 0) = 2.f / (r - l);
    m.At(1, 1) = 2.f / (t - b);
    m.At(2, 2) = -2.f / (f - n);
    m.At(0, 3) = -(r + l) / (r - l);
    m.At(1, 3) = -(t + b) / (t - b);
    m.At(2, 3) = -(f + n) / (f - n);
    return m;
}

Matrix4x4 Graphics::Perspective(float fovYDeg, float aspect, float n, float f) {
    // A vertical field of view of 90 degrees gives tan(45) = 1, so c is 1; a narrower angle makes
    // c larger and magnifies the picture.
    const float c = 1.f / std::tan(fovYDeg * Mathf::Deg2Rad / 2);
    Matrix4x4 m;
    m.At(0, 0) = c / aspect;
    m.At(1, 1) = c;
    m.At(2, 2) = -(f + n) / (f - n);
    m.At(2, 3) = -2.f * f * n / (f - n);
    // Makes w equal to -z, since the view looks along negative z. After the divide, z = -n gives
    // depth -1 and z = -f gives 1.
    m.At(3, 2) = -1;
    m.At(3, 3) = 0;
    return m;
}

}  // namespace Engine
