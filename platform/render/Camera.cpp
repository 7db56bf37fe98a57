/*
 * Computes a camera's view and projection, converts points between world, viewport and screen, and
 * keeps the command buffers to run at each camera event. Enabled cameras share one list of plain
 * pointers, which allCameras filters and sorts by depth. Conversions build on each other: screen
 * points pass through the viewport, and the viewport rests on the matrices and the pixel size of
 * the target. Drawing itself is left to RenderPipeline.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Graphics.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderTexture.h"

namespace Engine {
namespace {

std::vector<Camera*>& Enabled() {
    static std::vector<Camera*> cams;
    return cams;
}

// Numbers cameras in order of creation, which settles ties in depth.
long long sNextSequence = 0;

Vector4 Mul(const Matrix4x4& m, Vector4 v) {
    return {m.At(0, 0) * v.x + m.At(0, 1) * v.y + m.At(0, 2) * v.z + m.At(0, 3) * v.w,
            m.At(1, 0) * v.x + m.At(1, 1) * v.y + m.At(1, 2) * v.z + m.At(1, 3) * v.w,
            m.At(2, 0) * v.x + m.At(2, 1) * v.y + m.At(2, 2) * v.z + m.At(2, 3) * v.w,
            m.At(3, 0) * v.x + m.At(3, 1) * v.y + m.At(3, 2) * v.z + m.At(3, 3) * v.w};
}

}  // namespace

Camera::Camera() : mSequence(sNextSequence++) {}
// Erases here as well as in OnDisable, since a pointer left in the list would dangle.
Camera::~Camera() { std::erase(Enabled(), this); }

void Camera::OnEnable() {
    Enabled().push_back(this);
    RenderPipeline::AttachToWorld();
}

void Camera::OnDisable() { std::erase(Enabled(), this); }

int Camera::pixelWidth() const {
    const int w = mTarget ? mTarget->width() : Screen::width();
    // Rounds to the nearest pixel, so half of 333 gives 167. The minimum of 1 keeps aspect() from
    // dividing by zero.
    return std::max(1, static_cast<int>(static_cast<float>(w) * mRect.width + 0.5f));
}

int Camera::pixelHeight() const {
    const int h = mTarget ? mTarget->height() : Screen::height();
    return std::max(1, static_cast<int>(static_cast<float>(h) * mRect.height + 0.5f));
}

Rect Camera::pixelRect() const {
    const float w = static_cast<float>(mTarget ? mTarget->width() : Screen::width());
    const float h = static_cast<float>(mTarget ? mTarget->height() : Screen::height());
    return {mRect.x * w, mRect.y * h, static_cast<float>(pixelWidth()), static_cast<float>(pixelHeight())};
}

float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

// Inverts the camera's pose without its scale, then negates z because the view looks along
// negative z: a point 5 units ahead gets z = -5.
Matrix4x4 Camera::worldToCameraMatrix() const {
    Matrix4x4 flip;
    flip.At(2, 2) = -1;
    const Transform* t = transform();
    return flip * Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()).Inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    if (mOrthographic) {
        // The orthographic size is half the height, so size 5 at aspect 2 shows an area 20 wide
        // and 10 high.
        const float h = mOrthoSize, w = mOrthoSize * aspect();
        return Graphics::Ortho(-w, w, -h, h, mNear, mFar);
    }
    return Graphics::Perspective(mFov, aspect(), mNear, mFar);
}

Vector3 Camera::WorldToViewportPoint(Vector3 p) const {
    const Vector4 c = Mul(viewProjection(), {p.x, p.y, p.z, 1});
    // Keeps the division finite for a point in the plane of the camera, where w is 0.
    const float w = std::fabs(c.w) < 1e-8f ? 1e-8f : c.w;
    const Vector3 view = worldToCameraMatrix().MultiplyPoint(p);
    // Maps -1..1 to 0..1. The z is the distance in front of the camera and is negative behind it.
    return {(c.x / w + 1) / 2, (c.y / w + 1) / 2, -view.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 p) const {
    // A point at distance p.z in front of the camera.
    const Matrix4x4 inv = projectionMatrix().Inverse();
    // Any depth would do here: the perspective case rescales the point along its ray, and the
    // orthographic one replaces its z.
    const Vector4 ndc{p.x * 2 - 1, p.y * 2 - 1, 0, 1};
    Vector4 v = Mul(inv, ndc);
    Vector3 dir{v.x / v.w, v.y / v.w, v.z / v.w};
    Vector3 view;
    if (mOrthographic) view = {dir.x, dir.y, -p.z};
    else view = dir * (p.z / (dir.z == 0 ? 1e-8f : -dir.z));
    return worldToCameraMatrix().Inverse().MultiplyPoint(view);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 p) const {
    const Rect r = pixelRect();
    // With a rect starting at pixel 400 and 400 wide, x = 600 becomes 0.5.
    return {(p.x - r.x) / r.width, (p.y - r.y) / r.height, p.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 p) const {
    const Rect r = pixelRect();
    return {r.x + p.x * r.width, r.y + p.y * r.height, p.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 p) const { return ViewportToScreenPoint(WorldToViewportPoint(p)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 p) const { return ViewportToWorldPoint(ScreenToViewportPoint(p)); }

void Camera::Render() { RenderPipeline::RenderCamera(*this); }

void Camera::AddCommandBuffer(CameraEvent evt, std::shared_ptr<CommandBuffer> cb) {
    // Null is ignored. A buffer added twice runs twice, and RemoveCommandBuffer takes out both
    // entries.
    if (cb) mBuffers[evt].push_back(std::move(cb));
}

void Camera::RemoveCommandBuffer(CameraEvent evt, const std::shared_ptr<CommandBuffer>& cb) {
    auto it = mBuffers.find(evt);
    if (it != mBuffers.end()) std::erase(it->second, cb);
}

void Camera::RemoveCommandBuffers(CameraEvent evt) { mBuffers.erase(evt); }
void Camera::RemoveAllCommandBuffers() { mBuffers.clear(); }

std::vector<std::shared_ptr<CommandBuffer>> Camera::GetCommandBuffers(CameraEvent evt) const {
    auto it = mBuffers.find(evt);
    return it == mBuffers.end() ? std::vector<std::shared_ptr<CommandBuffer>>{} : it->second;
}

int Camera::commandBufferCount() const {
    int n = 0;
    for (const auto& [e, list] : mBuffers) n += static_cast<int>(list.size());
    return n;
}

void Camera::RunEvent(CameraEvent e, CommandContext& ctx) const {
    auto it = mBuffers.find(e);
    if (it == mBuffers.end()) return;
    const auto list = it->second;  // a buffer may remove buffers
    for (const auto& cb : list) {
        cb->Execute(ctx);
        // A buffer may switch targets, so the next one starts from the camera's target again.
        ctx.current = ctx.cameraTarget;
    }
}

Camera* Camera::main() {
    // With several tagged cameras, the one of lowest depth wins.
    for (Camera* c : allCameras())
        if (c->CompareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> cams;
    for (Camera* c : Enabled())
        if (c->isActiveAndEnabled()) cams.push_back(c);
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
        // Equal depths fall back to creation order, so toggling a camera does not change its place
        // among them.
        return a->mDepth != b->mDepth ? a->mDepth < b->mDepth : a->mSequence < b->mSequence;
    });
    return cams;
}

}  // namespace Engine
