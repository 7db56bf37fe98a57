/*
 * Keeps the list of enabled canvases, answers which canvas above governs mode and camera, and fits
 * root screen-space canvases to their view. Enabling a canvas also installs the drawer's hooks and
 * attaches the pipeline. Mode and camera are taken from the topmost enabled canvas, so a nested
 * canvas's own settings for them have no effect.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderPipeline.h"
#include "platform/ui/CanvasDrawer.h"
#include "platform/ui/CanvasScaler.h"

namespace Engine {
namespace {
std::vector<Canvas*>& Enabled() {
    static std::vector<Canvas*> all;
    return all;
}
}  // namespace

Canvas::Canvas() = default;
// Erasing again covers destruction without OnDisable; it does nothing if the entry is already
// gone.
Canvas::~Canvas() { std::erase(Enabled(), this); }

void Canvas::SetSortingOrder(int v) { mSortingOrder = ClampSortingOrder(v); }

void Canvas::OnEnable() {
    Enabled().push_back(this);
    CanvasDrawer::Install();
    RenderPipeline::AttachToWorld();
}

void Canvas::OnDisable() { std::erase(Enabled(), this); }

const std::vector<Canvas*>& Canvas::all() { return Enabled(); }

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* c = t->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    // No early exit: the last match on the way up is the topmost, and with none the canvas is its
    // own root.
    Canvas* root = const_cast<Canvas*>(this);
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* c = t->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) root = c;
    return root;
}

RenderMode Canvas::effectiveRenderMode() const {
    const Canvas* root = rootCanvas();
    if (root->mRenderMode == RenderMode::ScreenSpaceCamera && !root->worldCamera()) return RenderMode::ScreenSpaceOverlay;
    return root->mRenderMode;
}

Camera* Canvas::eventCamera() const {
    const RenderMode m = effectiveRenderMode();
    if (m == RenderMode::ScreenSpaceOverlay) return nullptr;
    Camera* c = rootCanvas()->worldCamera();
    // Only world-space canvases reach the fallback, as a camera canvas without a camera already
    // counts as overlay.
    return c ? c : Camera::main();
}

void Canvas::UpdateRootTransform() {
    if (!isRootCanvas()) return;
    // The scaler has to run first, because the size and scale below use mScaleFactor.
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled())
        SetScaleFactor(scaler->ScaleFor(Screen::width(), Screen::height()));
    auto* rt = dynamic_cast<RectTransform*>(transform());
    const RenderMode mode = effectiveRenderMode();
    if (!rt || mode == RenderMode::WorldSpace) return;
    Camera* cam = mode == RenderMode::ScreenSpaceCamera ? mWorldCamera.get() : nullptr;
    const float w = static_cast<float>(cam ? cam->pixelWidth() : Screen::width());
    const float h = static_cast<float>(cam ? cam->pixelHeight() : Screen::height());
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0.5f, 0.5f});
    // At 1920x1080 and scale 2 the rect is 960x540 units, and the local scale of 2 brings it back
    // to full size.
    rt->SetSizeDelta({w / mScaleFactor, h / mScaleFactor});
    if (!cam) {
        rt->SetLocalRotation(Quaternion::identity());
        rt->SetLocalScale({mScaleFactor, mScaleFactor, mScaleFactor});
        rt->SetPosition({w / 2, h / 2, 0});
        return;
    }
    // In front of the camera at the plane distance, filling its view.
    const float d = mPlaneDistance;
    const float viewHeight = cam->orthographic() ? cam->orthographicSize() * 2
                                                 : 2 * d * std::tan(cam->fieldOfView() * Mathf::Deg2Rad / 2);
    // View units per canvas unit. Orthographic size 5, height 1000 and scale 2 give 10 / 1000 * 2
    // = 0.02, and the 500 units of canvas height then span 10.
    const float k = viewHeight / h * mScaleFactor;
    const Transform* ct = cam->transform();
    rt->SetRotation(ct->rotation());
    rt->SetLocalScale({k, k, k});
    rt->SetPosition(ct->position() + ct->rotation() * Vector3{0, 0, d});
}

long long Canvas::meshRebuilds() { return CanvasDrawer::meshRebuilds(); }

}  // namespace Engine
