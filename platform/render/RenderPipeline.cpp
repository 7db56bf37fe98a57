/*
 * Draws a frame: RenderFrame runs RenderCamera for the cameras, then the overlay passes on the
 * screen, and finally ages the pool of temporary render textures. RenderCamera sorts visible
 * renderers into opaque, transparent and mask lists, draws the opaque ones, lets registered
 * sources add to the transparent list, and sorts and draws that. Command buffers run at fixed
 * points in between, and the camera's target is bound again after them. Registered sources and
 * passes, the frame count and the hooked world live in one static Passes object, used without
 * locking.
 */
#include "platform/render/RenderPipeline.h"

#include <algorithm>
#include <map>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/GL.h"
#include "platform/render/Graphics.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/render/ScriptableRenderer.h"
#include "platform/render/SortingGroup.h"
#include "platform/render/SpriteMask.h"
#include "platform/render/SpriteRenderer.h"

namespace Engine {
namespace {

// Both maps take ids from the one counter, so an id names an entry in one map at most and Remove
// can erase it from both. std::map iterates by ascending id, which makes the order of adding the
// order of running.
struct Passes {
    int nextId = 1;
    std::map<int, RenderPipeline::TransparentSource> sources;
    std::map<int, std::function<void()>> overlays;
    unsigned long long world = 0;
    long long frames = 0;
};

Passes& ThePasses() {
    static Passes p;
    return p;
}

void BindCameraTarget(Camera& cam) {
    if (!Graphics::BindTarget(cam.targetTexture())) return;
    const Rect r = cam.pixelRect();
    // The viewport is set after binding because RenderTexture::Bind sets it to the whole target,
    // while a camera may cover just part of it.
    glViewport(static_cast<GLint>(r.x), static_cast<GLint>(r.y), static_cast<GLsizei>(r.width), static_cast<GLsizei>(r.height));
}

void Clear(Camera& cam) {
    const CameraClearFlags f = cam.clearFlags();
    if (f == CameraClearFlags::Nothing) return;
    const Rect r = cam.pixelRect();
    // glClear ignores the viewport but obeys the scissor box, so the scissor keeps the clear
    // inside this camera's rectangle. It also obeys the write masks, which earlier draws may have
    // turned off, hence the resets below.
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(r.x), static_cast<GLint>(r.y), static_cast<GLsizei>(r.width), static_cast<GLsizei>(r.height));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    const Color c = cam.backgroundColor();
    glClearColor(c.r, c.g, c.b, c.a);
    GLbitfield bits = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    // With Depth the colour stays, so this camera draws over what is already in the target.
    if (f == CameraClearFlags::SolidColor || f == CameraClearFlags::Skybox) bits |= GL_COLOR_BUFFER_BIT;
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
}

// Sorting layer and order of a renderer: its outermost sorting group's, when it has one.
void SortKey(const Renderer& r, int& layer, int& order) {
    layer = r.sortingLayerID();
    order = r.sortingOrder();
    // Walks up to the root and lets active groups overwrite earlier results: with order 5 on the
    // parent and 2 on the grandparent, the loop ends with 2.
    for (Transform* t = r.transform()->parent(); t; t = t->parent())
        if (auto* g = t->GetComponent<SortingGroup>(); g && g->isActiveAndEnabled()) {
            layer = g->sortingLayerID();
            order = g->sortingOrder();
        }
    if (auto* g = r.GetComponent<SortingGroup>(); g && g->isActiveAndEnabled()) {
        layer = g->sortingLayerID();
        order = g->sortingOrder();
    }
}

bool InMask(const Component& c, uint32_t mask) {
    const int layer = c.gameObject()->layer();
    // The range test keeps the shift defined for a 32-bit mask. Layer 5 tests bit 0x20.
    return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

}  // namespace

int RenderPipeline::AddTransparentSource(TransparentSource source) {
    Passes& p = ThePasses();
    p.sources[p.nextId] = std::move(source);
    return p.nextId++;
}

int RenderPipeline::AddOverlayPass(std::function<void()> pass) {
    Passes& p = ThePasses();
    p.overlays[p.nextId] = std::move(pass);
    return p.nextId++;
}

void RenderPipeline::Remove(int id) {
    ThePasses().sources.erase(id);
    ThePasses().overlays.erase(id);
}

long long RenderPipeline::frameCount() { return ThePasses().frames; }

void RenderPipeline::AttachToWorld() {
    World* w = World::Current();
    Passes& p = ThePasses();
    // Calling this again for the same world adds no second hook, which would draw the frame twice.
    // Without a world nothing is recorded, so a later call can still attach.
    if (!w || p.world == w->Serial()) return;
    p.world = w->Serial();
    w->AddHook(FramePhase::Render, [] { RenderFrame(); });
}

void RenderPipeline::RenderCamera(Camera& cam) {
    if (!GraphicsDevice::Available()) return;
    BindCameraTarget(cam);
    Clear(cam);
    const Matrix4x4 vp = cam.viewProjection();
    const Matrix4x4 view = cam.worldToCameraMatrix();
    CommandContext ctx;
    ctx.cameraTarget = cam.targetTexture();
    ctx.cameraWidth = cam.pixelWidth();
    ctx.cameraHeight = cam.pixelHeight();
    ctx.viewProjection = vp;
    // Runs the buffers of one camera event. The matrix is set back to the camera's own beforehand,
    // and the target is bound again afterwards because a buffer may have switched framebuffers.
    auto event = [&](CameraEvent e) {
        ctx.viewProjection = vp;
        const auto buffers = cam.GetCommandBuffers(e);
        for (const auto& cb : buffers) cb->Execute(ctx);
        BindCameraTarget(cam);
    };

    std::vector<Renderer*> opaque;
    std::vector<SortedDrawItem> transparent;
    std::vector<SpriteMask*> masks;
    auto* camRenderer = cam.GetComponent<CameraRenderer>();
    const ScriptableRenderer* features =
        camRenderer && camRenderer->isActiveAndEnabled() ? camRenderer->renderer.get() : nullptr;
    // Renderers whose shader's first pass has a claimed name are left out of the lists below. With
    // no active CameraRenderer the list is empty and nothing is held back.
    const std::vector<std::string> claimed = features ? features->ClaimedPassTags() : std::vector<std::string>{};
    for (Renderer* r : Renderer::all()) {
        if (!r->isVisible() || !InMask(*r, cam.cullingMask())) continue;
        if (!claimed.empty()) {
            Material* m = r->sharedMaterial();
            Shader* s = m ? m->shader() : nullptr;
            if (s && s->passCount() > 0 && std::find(claimed.begin(), claimed.end(), s->pass(0).name) != claimed.end())
                continue;
        }
        if (auto* m = dynamic_cast<SpriteMask*>(r)) {
            // A mask needs a stencil bit of its own and the stencil has eight, so further masks
            // are dropped.
            if (masks.size() < 8) masks.push_back(m);
            continue;
        }
        const int queue = r->renderQueue();
        if (queue < 2500) {
            opaque.push_back(r);
            continue;
        }
        SortedDrawItem item;
        SortKey(*r, item.sortingLayer, item.sortingOrder);
        // The camera looks down negative z in view space, so the sign is flipped: a renderer at
        // view z = -10 has distance 10.
        item.distance = -view.MultiplyPoint(r->transform()->position()).z;
        item.sequence = r->sequence();
        item.queue = queue;
        // Drawing happens later, after the sources and earlier items have run, so the reference is
        // tested again at that point.
        Ref<Renderer> ref(r);
        item.draw = [ref](const Matrix4x4& m) {
            if (ref) ref->Render(m);
        };
        transparent.push_back(std::move(item));
    }
    // Within a queue, nearer renderers go first, so the depth test can reject hidden pixels behind
    // them.
    std::stable_sort(opaque.begin(), opaque.end(), [&](Renderer* a, Renderer* b) {
        if (a->renderQueue() != b->renderQueue()) return a->renderQueue() < b->renderQueue();
        return -view.MultiplyPoint(a->transform()->position()).z < -view.MultiplyPoint(b->transform()->position()).z;
    });
    for (Renderer* r : opaque) r->Render(vp);
    event(CameraEvent::AfterForwardOpaque);
    event(CameraEvent::BeforeImageEffectsOpaque);

    for (const auto& [id, source] : ThePasses().sources) source(cam, transparent);
    // Later keys break ties in earlier ones: a sprite with order 1 draws over one with order 0
    // even when it is farther away. At equal layer, order and queue, the farther item draws first
    // so that nearer ones blend over it.
    std::stable_sort(transparent.begin(), transparent.end(), [](const SortedDrawItem& a, const SortedDrawItem& b) {
        if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.sequence < b.sequence;
    });
    // Sprite masks: one stencil bit each; sprites learn which bits cover their order.
    if (!masks.empty()) {
        glStencilMask(0xFF);
        glClear(GL_STENCIL_BUFFER_BIT);
        for (size_t i = 0; i < masks.size(); ++i) masks[i]->RenderToStencil(vp, 1 << i);
        for (Renderer* r : Renderer::all())
            if (auto* s = dynamic_cast<SpriteRenderer*>(r)) {
                int bits = 0, layer = 0, order = 0;
                SortKey(*s, layer, order);
                // If masks 0 and 2 cover this order, bits becomes 1 | 4 = 5, matching the values
                // RenderToStencil was given above.
                for (size_t i = 0; i < masks.size(); ++i)
                    if (masks[i]->Covers(order)) bits |= 1 << i;
                s->SetMaskBits(bits);
            }
    }
    for (const SortedDrawItem& item : transparent) item.draw(vp);
    if (features) {
        ctx.viewProjection = vp;
        camRenderer->renderer->Render(cam, ctx);
        BindCameraTarget(cam);
    }
    event(CameraEvent::AfterForwardAlpha);
    event(CameraEvent::BeforeImageEffects);
    event(CameraEvent::AfterEverything);
}

void RenderPipeline::RenderFrame() {
    Passes& p = ThePasses();
    // Counted before the device check, so frames without a screen to draw on count too.
    ++p.frames;
    if (!GraphicsDevice::BindScreen()) return;
    const auto cams = Camera::allCameras();
    // When no camera targets the screen, no camera clears it either, so it is cleared to black
    // here rather than keeping old contents.
    const bool screenCamera = std::any_of(cams.begin(), cams.end(), [](Camera* c) { return !c->targetTexture(); });
    if (!screenCamera) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilMask(0xFF);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    for (Camera* c : cams) RenderCamera(*c);
    GraphicsDevice::BindScreen();
    // Iterates over a copy, so a pass may add or remove overlay passes without invalidating the
    // loop. Such changes take effect next frame.
    const auto overlays = p.overlays;
    for (const auto& [id, pass] : overlays) pass();
    GraphicsDevice::BindScreen();
    RenderTexture::SetActive(nullptr);
    // Advances the pool's frame counter, so it belongs here once per frame; more calls would free
    // temporaries sooner.
    RenderTexture::CollectTemporaries();
}

}  // namespace Engine
