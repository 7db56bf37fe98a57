/*
 * Recording methods append closures to mCommands with their arguments captured by value, and
 * Execute replays them in order against one CommandContext. Target identifiers stay symbolic until
 * replay, so a temporary has to be obtained by an earlier command than the one that names it. The
 * closures work together through the context, which carries the current target, the
 * view-projection matrix and the map of temporaries. Replaying leaves the list intact, so the same
 * buffer can run again.
 */
#include "platform/render/CommandBuffer.h"

#include "platform/core/Debug.h"
#include "platform/render/GL.h"
#include "platform/render/Graphics.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Material.h"
#include "platform/render/MaterialPropertyBlock.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"

namespace Engine {

// A null result has two meanings that only ok tells apart: with ok true it is the screen, with ok
// false the identifier could not be resolved. Callers must test ok before using the pointer.
RenderTexture* CommandContext::Resolve(const RenderTargetIdentifier& id, bool& ok) const {
    ok = true;
    switch (id.kind) {
        case RenderTargetIdentifier::Kind::Builtin:
            return id.builtin == BuiltinRenderTextureType::CurrentActive ? current : cameraTarget;
        case RenderTargetIdentifier::Kind::Temporary: {
            auto it = temporaries.find(id.nameId);
            if (it != temporaries.end()) return it->second;
            ok = false;
            return nullptr;
        }
        case RenderTargetIdentifier::Kind::Texture: {
            // A null texture or one that is not a RenderTexture fails this cast, so a Texture
            // identifier never resolves to the screen by accident.
            auto* rt = dynamic_cast<RenderTexture*>(id.texture.get());
            ok = rt != nullptr;
            return rt;
        }
    }
    ok = false;
    return nullptr;
}

// Differs from Resolve in accepting ordinary textures as they are. The screen and an unknown
// temporary both come back as null, since neither offers a texture object to sample.
Texture* CommandContext::ResolveTexture(const RenderTargetIdentifier& id) const {
    if (id.kind == RenderTargetIdentifier::Kind::Texture) return id.texture.get();
    bool ok = false;
    RenderTexture* rt = Resolve(id, ok);
    if (ok && rt) return rt;
    return nullptr;
}

namespace {

// Reading the screen (or a target that is also the destination) needs a copy first.
Texture* SourceOf(CommandContext& c, const RenderTargetIdentifier& src, RenderTexture* dst, RenderTexture*& scratch) {
    bool ok = false;
    // An ordinary texture can't be the render destination, so it is sampled directly. A null
    // texture also leaves here, as null.
    if (src.kind == RenderTargetIdentifier::Kind::Texture && !dynamic_cast<RenderTexture*>(src.texture.get()))
        return src.texture.get();
    RenderTexture* rt = c.Resolve(src, ok);
    if (!ok) return nullptr;
    // A render texture other than the destination can be sampled as it stands; what remains is the
    // screen or a target that would read itself.
    if (rt && rt != dst) return rt;
    if (!rt) GraphicsDevice::BindScreen();
    else rt->Create();
    const int w = rt ? rt->width() : GraphicsDevice::ScreenWidth(), h = rt ? rt->height() : GraphicsDevice::ScreenHeight();
    // The scratch target is handed to the caller through the reference before Create is tried, so
    // the caller can release it even when this returns null.
    scratch = RenderTexture::GetTemporary(w, h, 0);
    if (!scratch->Create()) return nullptr;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, rt ? rt->framebuffer() : GraphicsDevice::ScreenFramebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratch->framebuffer());
    // Both rectangles have the same size, so nearest filtering copies pixel for pixel. Depth and
    // stencil are not copied.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return scratch;
}

// Copies `from` into `to` (null: the screen), scaled with bilinear filtering when the sizes differ.
bool BlitFramebuffer(RenderTexture* from, RenderTexture* to) {
    // A false result means nothing was copied, which lets the caller fall back to drawing a quad.
    if (!GraphicsDevice::Available()) return false;
    if (from && !from->Create()) return false;
    if (to && !to->Create()) return false;
    if (to && to->samples() > 1) return false;  // a multisampled target is drawn into, not blitted into
    if (!from || !to) GraphicsDevice::BindScreen();
    const int sw = from ? from->width() : GraphicsDevice::ScreenWidth(), sh = from ? from->height() : GraphicsDevice::ScreenHeight();
    const int dw = to ? to->width() : GraphicsDevice::ScreenWidth(), dh = to ? to->height() : GraphicsDevice::ScreenHeight();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from ? from->framebuffer() : GraphicsDevice::ScreenFramebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to ? to->framebuffer() : GraphicsDevice::ScreenFramebuffer());
    // The scissor test also limits framebuffer blits, so one left on by earlier drawing would cut
    // the copy to its rectangle.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, sw == dw && sh == dh ? GL_NEAREST : GL_LINEAR);
    // The copy leaves different framebuffers bound for reading and drawing. Binding the
    // destination again sends later draws there, and the active target is set to match.
    Graphics::BindTarget(to);
    RenderTexture::SetActive(to);
    return true;
}

}  // namespace

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, Color bg, float depth) {
    mCommands.push_back([=](CommandContext& c) {
        // Without a successful bind the clear would hit whatever framebuffer was bound before.
        if (!Graphics::BindTarget(c.current)) return;
        // glClear obeys the write masks, so a mask left by an earlier draw would keep part of the
        // target from being cleared.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearColor(bg.r, bg.g, bg.b, bg.a);
        glClearDepthf(depth);
        // Stencil goes along with depth: clearDepth alone gives the depth and stencil bits and
        // leaves colour untouched. With both flags false the mask is 0 and nothing is cleared.
        glClear((clearColor ? GL_COLOR_BUFFER_BIT : 0u) | (clearDepth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0u));
    });
}

void CommandBuffer::SetRenderTarget(const RenderTargetIdentifier& target) {
    // The name is copied while recording, so messages keep it even if the buffer is renamed before
    // it runs.
    mCommands.push_back([=, n = name](CommandContext& c) {
        bool ok = false;
        RenderTexture* rt = c.Resolve(target, ok);
        // On failure the current target stays as it was, and the commands that follow keep drawing
        // into it.
        if (!ok) {
            Debug::LogError("CommandBuffer " + n + ": SetRenderTarget to an unknown target");
            return;
        }
        c.current = rt;
        Graphics::BindTarget(rt);
    });
}

void CommandBuffer::Blit(const RenderTargetIdentifier& src, const RenderTargetIdentifier& dst) { Blit(src, dst, nullptr, -1); }

void CommandBuffer::Blit(const RenderTargetIdentifier& src, const RenderTargetIdentifier& dst, Material* mat, int pass) {
    Ref<Material> m(mat);
    // Remembers that a material was asked for. If its reference tests empty at replay, the blit is
    // skipped instead of turning into a plain copy.
    const bool withMaterial = mat != nullptr;
    mCommands.push_back([=, n = name](CommandContext& c) {
        bool ok = false;
        RenderTexture* to = c.Resolve(dst, ok);
        if (!ok) {
            Debug::LogError("CommandBuffer " + n + ": Blit to an unknown target");
            return;
        }
        if (withMaterial && !m) return;
        // A plain copy between two targets is a framebuffer blit (no draw, no scratch copy of the screen).
        const bool targetSource =
            src.kind != RenderTargetIdentifier::Kind::Texture || dynamic_cast<RenderTexture*>(src.texture.get());
        if (!withMaterial && targetSource) {
            bool srcOk = false;
            RenderTexture* from = c.Resolve(src, srcOk);
            // An unresolved source, a source equal to the destination, or a refused framebuffer
            // blit such as one into a multisampled target falls through to the drawn path below.
            if (srcOk && from != to && BlitFramebuffer(from, to)) {
                c.current = to;
                return;
            }
        }
        RenderTexture* scratch = nullptr;
        Texture* from = SourceOf(c, src, to, scratch);
        Graphics::Blit(from, to, m.get(), pass);
        // Released only after the draw, which samples it. It stays null when the source could be
        // read directly.
        if (scratch) RenderTexture::ReleaseTemporary(scratch);
        // The destination becomes the current target for later commands, as it does on the
        // framebuffer blit path.
        c.current = to;
    });
}

void CommandBuffer::DrawRenderer(Renderer* renderer, Material* material, int submeshIndex, int shaderPass) {
    Ref<Renderer> r(renderer);
    Ref<Material> m(material);
    mCommands.push_back([=](CommandContext& c) {
        // The target is bound again for each draw, because commands in between may have bound
        // other framebuffers. A reference that tests empty, or a failed bind, drops just this
        // draw.
        if (!r || !m || !Graphics::BindTarget(c.current)) return;
        r->RenderSubmesh(c.viewProjection, *m, submeshIndex, shaderPass);
    });
}

void CommandBuffer::DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int submeshIndex, int shaderPass,
                             const MaterialPropertyBlock* properties) {
    Ref<Mesh> me(mesh);
    Ref<Material> m(material);
    // The properties are copied at recording time, so the caller may change or discard its block
    // before the buffer runs. An empty copy is passed on as null.
    PropertySheet block = properties ? properties->sheet() : PropertySheet{};
    mCommands.push_back([=](CommandContext& c) {
        if (!me || !m || !Graphics::BindTarget(c.current)) return;
        Graphics::DrawMeshNow(*me, submeshIndex, matrix, c.viewProjection, *m, shaderPass, block.empty() ? nullptr : &block);
    });
}

void CommandBuffer::DrawMeshInstanced(Mesh* mesh, int submeshIndex, Material* material, int shaderPass,
                                      const std::vector<Matrix4x4>& matrices, const MaterialPropertyBlock* properties) {
    Ref<Mesh> me(mesh);
    Ref<Material> m(material);
    PropertySheet block = properties ? properties->sheet() : PropertySheet{};
    // The closure holds its own copy of the whole matrix list, so the caller's vector need not
    // outlive the recording.
    mCommands.push_back([=](CommandContext& c) {
        if (!me || !m || !Graphics::BindTarget(c.current)) return;
        Graphics::DrawMeshInstancedNow(*me, submeshIndex, matrices, c.viewProjection, *m, shaderPass,
                                       block.empty() ? nullptr : &block);
    });
}

void CommandBuffer::SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& proj) {
    // Multiplied once, while recording; points go through view first, then projection. Draws read
    // the result from the context, so it affects only those recorded after this command.
    const Matrix4x4 vp = proj * view;
    mCommands.push_back([=](CommandContext& c) { c.viewProjection = vp; });
}

void CommandBuffer::GetTemporaryRT(int nameId, int width, int height, int depthBuffer, FilterMode filter,
                                   RenderTextureFormat format) {
    mCommands.push_back([=](CommandContext& c) {
        // Sizes are worked out at replay, when the camera's size is known, and each axis on its
        // own. For a 1281x720 camera, -1 gives 1281x720 and -2 gives 640x360, as integer division
        // drops the half.
        int w = width, h = height;
        if (w == -1) w = c.cameraWidth;
        else if (w == -2) w = c.cameraWidth / 2;
        if (h == -1) h = c.cameraHeight;
        else if (h == -2) h = c.cameraHeight / 2;
        // Asking again for a name in use gives back the earlier target first; overwriting the map
        // entry would lose the only record by which Execute could release it.
        if (auto it = c.temporaries.find(nameId); it != c.temporaries.end()) RenderTexture::ReleaseTemporary(it->second);
        RenderTextureDescriptor d{w, h, depthBuffer, format, filter};
        RenderTexture* rt = RenderTexture::GetTemporary(d);
        c.temporaries[nameId] = rt;
        Shader::SetGlobalTexture(nameId, rt);
    });
}

void CommandBuffer::ReleaseTemporaryRT(int nameId) {
    mCommands.push_back([=](CommandContext& c) {
        auto it = c.temporaries.find(nameId);
        if (it == c.temporaries.end()) return;
        // Later draws must not bind a target that has been given back, so the camera's target
        // takes over. An unknown name has already returned above without effect.
        if (c.current == it->second) c.current = c.cameraTarget;
        RenderTexture::ReleaseTemporary(it->second);
        c.temporaries.erase(it);
    });
}

void CommandBuffer::SetGlobalTexture(const std::string& n, const RenderTargetIdentifier& tex) {
    // The name becomes an id while recording, so replay needs no lookup by string.
    SetGlobalTexture(Shader::PropertyToID(n), tex);
}

void CommandBuffer::SetGlobalTexture(int nameId, const RenderTargetIdentifier& tex) {
    // Resolved at replay because a temporary exists only then. The screen or an unknown temporary
    // sets the global to null.
    mCommands.push_back([=](CommandContext& c) { Shader::SetGlobalTexture(nameId, c.ResolveTexture(tex)); });
}

void CommandBuffer::SetGlobalFloat(const std::string& n, float v) {
    const int id = Shader::PropertyToID(n);
    mCommands.push_back([=](CommandContext&) { Shader::SetGlobalFloat(id, v); });
}

void CommandBuffer::SetGlobalVector(const std::string& n, Vector4 v) { SetGlobalVector(Shader::PropertyToID(n), v); }

void CommandBuffer::SetGlobalVector(int nameId, Vector4 v) {
    mCommands.push_back([=](CommandContext&) { Shader::SetGlobalVector(nameId, v); });
}

// The context's current target is overwritten at the start, so whatever the caller stored there
// has no influence. Its matrix and camera size must be filled in beforehand.
void CommandBuffer::Execute(CommandContext& ctx) const {
    ctx.current = ctx.cameraTarget;
    Graphics::BindTarget(ctx.current);
    for (const auto& cmd : mCommands) cmd(ctx);
    // Gives back temporaries that no command released; emptying the map then keeps a reused
    // context from releasing them twice.
    for (auto& [id, rt] : ctx.temporaries) RenderTexture::ReleaseTemporary(rt);
    ctx.temporaries.clear();
}

}  // namespace Engine
