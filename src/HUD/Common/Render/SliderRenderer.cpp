/*
 * Records a background blit and mesh draws into one pooled command buffer aimed at the banner
 * texture, then hangs it on the canvas camera. A composition runs BeginComposition, the Append
 * calls, then Attach; before the first there is no buffer and the others do nothing.
 * RemoveCommandBuffer ends a composition but keeps the buffer for reuse, and Free gives it back.
 */
#include "HUD/Common/Render/SliderRenderer.h"

#include "HUD/Window/WindowManager.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/render/CommandBufferPool.h"

using namespace Engine;

namespace Tarvik {

namespace {

Camera* WindowCamera() {
    WindowManager* wm = WindowManager::Get();
    return wm ? wm->windowCamera.get() : nullptr;
}

}  // namespace

SliderRenderer::~SliderRenderer() { Free(); }

void SliderRenderer::Start() {
    mOwnTarget = std::make_unique<RenderTexture>(RenderTextureDescriptor{kWidth, kHeight, 0, RenderTextureFormat::ARGB32});
    mOwnTarget->SetName(gameObject()->name() + " banner");
    mRenderTarget = Ref<RenderTexture>(mOwnTarget.get());
    // Without a window manager the canvas camera stays as it is.
    if (canvas)
        if (Camera* cam = WindowCamera()) canvas->SetWorldCamera(cam);
}

Camera* SliderRenderer::CanvasCamera() const { return canvas ? canvas->worldCamera() : nullptr; }

bool SliderRenderer::BeginComposition(const std::string& poolName, const std::string& bufferName) {
    if (!mBgTexture) return false;
    if (canvas && !canvas->worldCamera())
        if (Camera* cam = WindowCamera()) canvas->SetWorldCamera(cam);
    // A buffer already held is reused, so poolName counts only when there is none. Nothing is
    // cleared here: earlier commands stay until RemoveCommandBuffer clears them.
    if (!mCommandbuffer) mCommandbuffer = CommandBufferPool::Get(poolName);
    mCommandbuffer->name = bufferName;
    mCommandbuffer->SetRenderTarget(mRenderTarget.get());
    mCommandbuffer->Blit(mBgTexture.get(), mRenderTarget.get());
    return true;
}

void SliderRenderer::AppendGraphic(Graphic* g) {
    if (!g || !mCommandbuffer) return;
    // Kept in mDrawn so the mesh outlives the recorded draw and LateUpdate can refresh it.
    mDrawn.push_back(std::make_unique<GraphicMesh>(g));
    GraphicMesh& m = *mDrawn.back();
    mCommandbuffer->DrawMesh(m.mesh(), m.localToWorldMatrix(), m.material());
}

void SliderRenderer::AppendMesh(MeshFilter* filter, Material* material) {
    if (!filter || !mCommandbuffer) return;
    mCommandbuffer->DrawMesh(filter->sharedMesh(), filter->transform()->localToWorldMatrix(), material);
}

void SliderRenderer::Attach() {
    Camera* cam = CanvasCamera();
    if (!cam || !mCommandbuffer) return;
    cam->AddCommandBuffer(CameraEvent::AfterEverything, mCommandbuffer);
    // Remembered because the canvas may have another camera by the time Free detaches the buffer.
    mAttached.emplace_back(cam);
}

void SliderRenderer::RemoveCommandBuffer() {
    Camera* cam = CanvasCamera();
    if (!cam || !mCommandbuffer) return;
    mCommandbuffer->Clear();
    cam->RemoveCommandBuffer(CameraEvent::AfterEverything, mCommandbuffer);
    std::erase_if(mAttached, [&](const Ref<Camera>& c) { return !c || c.get() == cam; });
    mDrawn.clear();
}

void SliderRenderer::LateUpdate() {
    for (auto& d : mDrawn) d->Refresh();
}

Graphic* SliderRenderer::FirstSubMesh(Graphic* text) {
    if (!text) return nullptr;
    for (Transform* c : text->transform()->Children())
        if (auto* g = c->gameObject()->GetComponent<RichTextSpriteGraphic>()) return g;
    return nullptr;
}

void SliderRenderer::AdaptToScreen(Transform* t) {
    if (!t || Screen::width() <= 0) return;
    const float a = static_cast<float>(Screen::height()) / static_cast<float>(Screen::width());
    // Both factors multiply the present values, so a second call on the same object compounds. At
    // 1920 x 1080, a = 0.5625 and b = 0.96875: a y scale of 1 becomes 0.96875 and a y position of
    // 100 about 121.8.
    const float b = a / 0.58064514f;
    const Vector3 s = t->localScale();
    t->SetLocalScale({s.x, s.y * b, 1});
    if (auto* rt = dynamic_cast<RectTransform*>(t)) {
        const Vector2 p = rt->anchoredPosition();
        rt->SetAnchoredPosition({p.x, a * (p.y / 0.46176046f)});
    } else {
        const Vector3 p = t->localPosition();
        t->SetLocalPosition({p.x, a * (p.y / 0.46176046f), 0});
    }
}

// Runs from OnDestroy and the destructor; the later pass finds the members already reset.
void SliderRenderer::Free() {
    if (mCommandbuffer) {
        // Detach before release, or a camera could go on running a buffer the pool has handed out
        // again.
        for (const Ref<Camera>& c : mAttached)
            if (c) c->RemoveCommandBuffer(CameraEvent::AfterEverything, mCommandbuffer);
        CommandBufferPool::Release(mCommandbuffer);
        mCommandbuffer.reset();
    }
    mAttached.clear();
    mDrawn.clear();
    // mRenderTarget is public and may point at another texture, which is left alone.
    if (mOwnTarget && mRenderTarget.get() == mOwnTarget.get()) mRenderTarget.reset();
    mOwnTarget.reset();
}

void SliderRenderer::OnDestroy() { Free(); }

}  // namespace Tarvik
