/*
 * Keeps one camera command buffer, one material and one list of casters for each of three shadow
 * kinds. Registering or removing a caster marks its kind dirty, and LateUpdate re-records the
 * dirty kinds, so many changes in a frame cost one rebuild. ForceUpdateBuffer skips that wait. The
 * buffers outlast a change of camera: SetTargetCamera moves them from the old one to the new.
 */
#include "RenderCommandBufferMgr.h"

#include <algorithm>

#include "RenderCommandBuffer.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

using namespace Engine;

namespace Tarvik {
namespace {

const char* kBadType = "错误的Renderbuffer类型";
// Indexed by Slot(type), so the order must follow the values of EBufferType.
const char* kTypeNames[] = {"Shadow", "BlurShadow", "BlurQuad"};

// Makes no range check; the type has to be known as valid before it is used as an index.
size_t Slot(RenderCommandBufferMgr::EBufferType t) { return static_cast<size_t>(t); }

}  // namespace

void RenderCommandBufferMgr::Awake() {
    Singleton::Awake();
    // Has to come before the loop, because Detach finds the buffers to remove in mCameraBuffers.
    Detach();
    for (size_t i = 0; i < 3; ++i) {
        mRenderBuffers[i].clear();
        mBuffMats[i].reset();
        mOwnedMats[i].reset();
        mCameraBuffers[i].reset();
        mDirtyBuffers[i] = false;
    }
}

void RenderCommandBufferMgr::OnDestroy() {
    Detach();
    for (size_t i = 0; i < 3; ++i) {
        mCameraBuffers[i].reset();
        mRenderBuffers[i].clear();
    }
    Singleton::OnDestroy();
}

void RenderCommandBufferMgr::Detach() {
    Camera* cam = mMainCam.get();
    if (!cam) return;
    for (const auto& cb : mCameraBuffers)
        if (cb) cam->RemoveCommandBuffer(cb->Key, cb->Value);
}

void RenderCommandBufferMgr::LateUpdate() {
    for (size_t i = 0; i < 3; ++i)
        if (mDirtyBuffers[i]) {
            UpdateBuffer(static_cast<EBufferType>(i), nullptr);
            mDirtyBuffers[i] = false;
        }
}

void RenderCommandBufferMgr::SetTargetCamera(Camera* cam) {
    if (!cam) return;
    // Detach works on mMainCam, so it must run before the new camera is stored. Buffers made while
    // there was no camera get their first attachment in the loop below.
    Detach();
    mMainCam = Ref<Camera>(cam);
    for (const auto& cb : mCameraBuffers)
        if (cb) cam->AddCommandBuffer(cb->Key, cb->Value);
}

void RenderCommandBufferMgr::AddCommandBuffer(RenderCommandBuffer* buffer) {
    if (!buffer) return;
    const EBufferType t = buffer->GetBufferType();
    if (!Valid(t)) {
        Debug::LogError(kBadType);
        return;
    }
    auto& set = mRenderBuffers[Slot(t)];
    // A caster registered twice would be drawn twice, so the second call is ignored.
    if (std::find(set.begin(), set.end(), buffer) != set.end()) return;
    set.emplace_back(buffer);
    SetBufferDirty(t, buffer);
}

void RenderCommandBufferMgr::RemoveCommandBuffer(RenderCommandBuffer* buffer) {
    if (!buffer) return;
    const EBufferType t = buffer->GetBufferType();
    if (!Valid(t)) return;
    auto& set = mRenderBuffers[Slot(t)];
    auto it = std::find_if(set.begin(), set.end(), [&](const Ref<RenderCommandBuffer>& r) { return r.Raw() == buffer; });
    if (it == set.end()) return;
    set.erase(it);
    SetBufferDirty(t, buffer);
}

void RenderCommandBufferMgr::SetBufferDirty(EBufferType type, RenderCommandBuffer* buffer) {
    if (!Valid(type)) {
        Debug::LogError(kBadType);
        return;
    }
    // LateUpdate passes no caster and can't create the camera buffer itself, so it is made here
    // while the caster's camera event is known.
    if (!mCameraBuffers[Slot(type)] && buffer) GetCameraBuffer(type, buffer->GetCameraEvent());
    mDirtyBuffers[Slot(type)] = true;
}

// The first caster of a kind decides the camera event. It is stored as Key because removal and
// re-attachment must name the same event; later casters with another event don't change it.
std::shared_ptr<CommandBuffer> RenderCommandBufferMgr::GetCameraBuffer(EBufferType type, CameraEvent evt) {
    auto& slot = mCameraBuffers[Slot(type)];
    if (slot) return slot->Value;
    slot = std::make_unique<CameraBuffer>();
    slot->Key = evt;
    slot->Value = std::make_shared<CommandBuffer>(kTypeNames[Slot(type)]);
    if (Camera* cam = mMainCam.get()) cam->AddCommandBuffer(evt, slot->Value);
    return slot->Value;
}

std::shared_ptr<CommandBuffer> RenderCommandBufferMgr::GetBuffer(EBufferType type) const {
    if (!Valid(type) || !mCameraBuffers[Slot(type)]) return nullptr;
    return mCameraBuffers[Slot(type)]->Value;
}

void RenderCommandBufferMgr::UpdateBuffer(EBufferType type, RenderCommandBuffer* buffer) {
    std::shared_ptr<CommandBuffer> cb;
    if (mCameraBuffers[Slot(type)]) cb = mCameraBuffers[Slot(type)]->Value;
    else if (buffer) cb = GetCameraBuffer(type, buffer->GetCameraEvent());
    if (!cb) return;
    ++mRebuilds;
    // Clearing keeps the same buffer object, which stays attached to the camera. With no casters
    // left it simply remains empty.
    cb->Clear();
    // A caster destroyed while registered leaves the set here.
    auto& set = mRenderBuffers[Slot(type)];
    std::erase_if(set, [](const Ref<RenderCommandBuffer>& r) { return !r; });
    // Walks a copy, so a caster that registers or unregisters others during its callbacks can't
    // invalidate the loop.
    for (const auto& caster : std::vector<Ref<RenderCommandBuffer>>(set)) {
        if (!caster) continue;
        Material* mat = mBuffMats[Slot(type)].get();
        // The first caster able to supply a material fills the slot, and those after it share it.
        if (!mat) {
            if (auto made = caster->GetMaterial()) {
                mat = made.get();
                SetBufferMaterial(type, std::move(made));
            }
        }
        if (!mat) {
            // The message says that the buffer's material could not be obtained. Only this caster
            // is skipped; the next may still supply one.
            Debug::LogError(std::string("未能取到buffer的Material") + caster->gameObject()->name());
            continue;
        }
        caster->OnUpdateBuffer(mat, *cb);
    }
}

void RenderCommandBufferMgr::UpdateAll() {
    for (size_t i = 0; i < 3; ++i) UpdateBuffer(static_cast<EBufferType>(i), nullptr);
}

void RenderCommandBufferMgr::ForceUpdateBuffer(RenderCommandBuffer* buffer) {
    if (!buffer) return;
    const EBufferType t = buffer->GetBufferType();
    if (!Valid(t)) {
        Debug::LogError(kBadType);
        return;
    }
    // Rebuilds the whole kind, not just this caster. The argument serves only to create a missing
    // camera buffer; it does not register the caster.
    UpdateBuffer(t, buffer);
}

Material* RenderCommandBufferMgr::TryGetBufferMaterial(EBufferType type) const {
    return Valid(type) ? mBuffMats[Slot(type)].get() : nullptr;
}

void RenderCommandBufferMgr::SetBufferMaterial(EBufferType type, Material* newMat) {
    if (!newMat || !Valid(type)) return;
    const size_t i = Slot(type);
    // Setting the current material again must stop here: if it is the owned copy, the reset below
    // would destroy the material just passed in.
    if (mBuffMats[i].get() == newMat) return;
    mOwnedMats[i].reset();
    mBuffMats[i] = Ref<Material>(newMat);
}

void RenderCommandBufferMgr::SetBufferMaterial(EBufferType type, std::unique_ptr<Material> copy) {
    if (!copy || !Valid(type)) return;
    const size_t i = Slot(type);
    // The slot points to the new copy before the move destroys the former owned one, so it never
    // refers to a dead material.
    mBuffMats[i] = Ref<Material>(copy.get());
    mOwnedMats[i] = std::move(copy);
}

}  // namespace Tarvik
