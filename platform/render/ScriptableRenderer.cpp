/*
 * Runs one camera's extra passes: active features enqueue raw pass pointers, which are sorted by
 * event, configured and executed one after another, then all cleaned up. The passes share one
 * CommandContext, whose current target is put back to the camera's before each Configure and
 * Execute. Command buffers are cleared once run, so a single one serves the whole frame. Passes
 * can also draw scene renderers by pass tag and keep named render targets.
 */
#include "platform/render/ScriptableRenderer.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"

namespace Engine {

RTHandle::RTHandle(std::string handleName, const RenderTextureDescriptor& d)
    : mName(std::move(handleName)), mRt(std::make_unique<RenderTexture>(d)) {
    mRt->SetName(mName);
}

bool RTHandles::ReAllocateIfNeeded(std::shared_ptr<RTHandle>& handle, const RenderTextureDescriptor& d,
                                   const std::string& name) {
    // A changed name also forces a new target, even with an equal descriptor. Other holders of the
    // old shared_ptr keep the old target alive.
    if (handle && handle->rt() && handle->rt()->descriptor() == d && handle->name() == name) return false;
    handle = std::make_shared<RTHandle>(name, d);
    return true;
}

void RTHandles::Release(std::shared_ptr<RTHandle>& handle) { handle.reset(); }

void ScriptableRenderContext::ExecuteCommandBuffer(CommandBuffer& cb) {
    cb.Execute(mCtx);
    cb.Clear();
}

void ScriptableRenderContext::DrawRenderers(const RenderingData& data, const std::vector<std::string>& passTags,
                                            int queueMin, int queueMax) {
    if (!data.camera || passTags.empty()) return;
    const Matrix4x4 view = data.camera->worldToCameraMatrix();
    struct Item {
        Renderer* r;
        Material* m;
        int pass;
        float distance;
    };
    std::vector<Item> items;
    for (Renderer* r : Renderer::all()) {
        if (!r->isVisible()) continue;
        const int layer = r->gameObject()->layer();
        if (layer < 0 || layer > 31 || (data.camera->cullingMask() & (1u << layer)) == 0) continue;
        Material* m = r->sharedMaterial();
        Shader* s = m ? m->shader() : nullptr;
        if (!s || m->renderQueue() < queueMin || m->renderQueue() > queueMax) continue;
        for (int p = 0; p < s->passCount(); ++p)
            if (std::find(passTags.begin(), passTags.end(), s->pass(p).name) != passTags.end()) {
                // The negated view-space z grows with distance: a z of -10 gives 10 and is drawn
                // before a z of -3. The shader's first matching pass wins, whatever the order of
                // passTags.
                items.push_back({r, m, p, -view.MultiplyPoint(r->transform()->position()).z});
                break;
            }
    }
    // Stable, so renderers at equal distance keep their creation order.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });
    Graphics::BindTarget(mCtx.current);
    for (const Item& it : items)
        for (int sub = 0; sub < it.r->subMeshCount(); ++sub) it.r->RenderSubmesh(mCtx.viewProjection, *it.m, sub, it.pass);
}

std::vector<std::string> ScriptableRenderer::ClaimedPassTags() const {
    std::vector<std::string> out;
    for (const auto& f : rendererFeatures)
        if (f && f->isActive)
            for (auto& tag : f->ClaimedPassTags()) out.push_back(std::move(tag));
    return out;
}

void ScriptableRenderer::Render(Camera& camera, CommandContext& ctx) {
    RenderingData data;
    data.camera = &camera;
    data.cameraType = camera.cameraType();
    data.cameraTargetDescriptor = RenderTextureDescriptor{ctx.cameraWidth, ctx.cameraHeight, 0};
    data.cameraColorTarget = ctx.cameraTarget;
    mColorTarget = ctx.cameraTarget;
    mQueue.clear();
    // A copy, so a feature may change rendererFeatures from its callbacks without breaking these
    // loops.
    const auto features = rendererFeatures;
    for (const auto& f : features)
        if (f && f->isActive) f->AddRenderPasses(*this, data);
    for (const auto& f : features)
        if (f && f->isActive) f->SetupRenderPasses(*this, data);
    // Passes enqueued from here on do not run this frame, because the next Render() clears mQueue
    // before it collects.
    auto queue = mQueue;
    mQueue.clear();
    // Passes with the same event keep the order they were enqueued in.
    std::stable_sort(queue.begin(), queue.end(), [](const ScriptableRenderPass* a, const ScriptableRenderPass* b) {
        return a->renderPassEvent < b->renderPassEvent;
    });
    ScriptableRenderContext context(ctx);
    CommandBuffer cmd;
    for (ScriptableRenderPass* p : queue) {
        ctx.current = ctx.cameraTarget;
        p->Configure(cmd, data.cameraTargetDescriptor);
        context.ExecuteCommandBuffer(cmd);
        // Configure's commands may have bound another target, so Execute starts again from the
        // camera's.
        ctx.current = ctx.cameraTarget;
        p->Execute(context, data);
    }
    // Cleanup waits for the last Execute, so a pass may still use what an earlier one allocated.
    // The queued pointers must stay valid until this loop ends.
    for (ScriptableRenderPass* p : queue) {
        p->OnCameraCleanup(cmd);
        context.ExecuteCommandBuffer(cmd);
    }
    ctx.current = ctx.cameraTarget;
}

}  // namespace Engine
