#pragma once
// One camera command buffer, one shared material and one set of casters per shadow kind, on a camera scripts
// choose; a kind whose membership changed is rebuilt once at the end of the frame.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "BaseFrame/Common/Singleton.h"
#include "platform/render/Camera.h"
#include "platform/render/CommandBuffer.h"
#include "platform/render/Material.h"

namespace Tarvik {

class RenderCommandBuffer;

class RenderCommandBufferMgr : public Singleton<RenderCommandBufferMgr> {
public:
    enum class EBufferType : int32_t { None = -1, Shadow = 0, BlurShadow = 1, BlurQuad = 2, Count = 3 };
    class CameraBuffer {
    public:
        Engine::CameraEvent Key = Engine::CameraEvent::AfterForwardOpaque;
        std::shared_ptr<Engine::CommandBuffer> Value;
    };

    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

    void SetTargetCamera(Engine::Camera* cam);
    void AddCommandBuffer(RenderCommandBuffer* buffer);
    void RemoveCommandBuffer(RenderCommandBuffer* buffer);
    void UpdateAll();
    void ForceUpdateBuffer(RenderCommandBuffer* buffer);
    Engine::Material* TryGetBufferMaterial(EBufferType type) const;
    // Null is ignored; the slot's own material again changes nothing; a copy the manager made is freed.
    void SetBufferMaterial(EBufferType type, Engine::Material* newMat);
    // Takes a copy made for the slot (freed when replaced or with the manager).
    void SetBufferMaterial(EBufferType type, std::unique_ptr<Engine::Material> copy);

    // The type's command buffer (null before it was first needed).
    std::shared_ptr<Engine::CommandBuffer> GetBuffer(EBufferType type) const;
    Engine::Camera* targetCamera() const { return mMainCam.get(); }
    // Rebuilds done so far (all types).
    long long rebuilds() const { return mRebuilds; }

private:
    static bool Valid(EBufferType t) { return t >= EBufferType::Shadow && t < EBufferType::Count; }
    void SetBufferDirty(EBufferType type, RenderCommandBuffer* buffer);
    std::shared_ptr<Engine::CommandBuffer> GetCameraBuffer(EBufferType type, Engine::CameraEvent evt);
    void UpdateBuffer(EBufferType type, RenderCommandBuffer* buffer);
    void Detach();

    std::array<Engine::Ref<Engine::Material>, 3> mBuffMats;
    std::array<std::unique_ptr<Engine::Material>, 3> mOwnedMats;
    std::array<std::unique_ptr<CameraBuffer>, 3> mCameraBuffers;
    std::array<bool, 3> mDirtyBuffers{};
    std::array<std::vector<Engine::Ref<RenderCommandBuffer>>, 3> mRenderBuffers;
    Engine::Ref<Engine::Camera> mMainCam;
    long long mRebuilds = 0;
};

}  // namespace Tarvik
