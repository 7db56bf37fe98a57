#pragma once
// A group of renderers (the object's and its active descendants', collected when it wakes) that casts one kind of
// command-buffer shadow while enabled.
#include <memory>
#include <vector>

#include "RenderCommandBufferMgr.h"
#include "platform/core/Component.h"
#include "platform/render/Renderer.h"

namespace Tarvik {

class RenderCommandBuffer : public Engine::MonoBehaviour {
public:
    using EBufferType = RenderCommandBufferMgr::EBufferType;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    virtual EBufferType GetBufferType() const { return EBufferType::None; }
    // A new material for the kind's slot, or null.
    virtual std::unique_ptr<Engine::Material> GetMaterial() { return nullptr; }
    virtual Engine::CameraEvent GetCameraEvent() const { return Engine::CameraEvent::AfterForwardOpaque; }
    // Appends this caster's commands.
    virtual void OnUpdateBuffer(Engine::Material* material, Engine::CommandBuffer& camBuffer);

    std::vector<Engine::Renderer*> GetRenderers() const;
    // Rebuilds this caster's kind now (when a manager exists).
    void ForceUpdateBuffer();

protected:
    // A copy of the material asset `key`, or null.
    static std::unique_ptr<Engine::Material> CopyOf(const char* key);
    // Writes the planar-shadow values on the kind's manager material (made from `key` when the slot is empty).
    static void SetShadowPropertiesOn(EBufferType type, const char* key, float offsetH, float offsetV, float alpha,
                                      float landHeight, float scaleX, float scaleZ);

    std::vector<Engine::Ref<Engine::Renderer>> mRenderers;
};

class RenderShadowCommandBuffer : public RenderCommandBuffer {
public:
    static constexpr const char* kMaterial = "Material/ShadowMat";
    EBufferType GetBufferType() const override { return EBufferType::Shadow; }
    std::unique_ptr<Engine::Material> GetMaterial() override { return GetBufferMat(); }
    static std::unique_ptr<Engine::Material> GetBufferMat() { return CopyOf(kMaterial); }
    static void SetShadowProperties(float offsetH, float offsetV, float alpha, float landHeight, float scaleX, float scaleZ) {
        SetShadowPropertiesOn(EBufferType::Shadow, kMaterial, offsetH, offsetV, alpha, landHeight, scaleX, scaleZ);
    }
};

class RenderBlurShadowBuffer : public RenderCommandBuffer {
public:
    static constexpr const char* kMaterial = "Material/ShadowRTMat";
    EBufferType GetBufferType() const override { return EBufferType::BlurShadow; }
    std::unique_ptr<Engine::Material> GetMaterial() override { return CreateMaterial(); }
    static std::unique_ptr<Engine::Material> CreateMaterial() { return CopyOf(kMaterial); }
    // Into the blur quad's shadow texture when there is a quad, then the renderers.
    void OnUpdateBuffer(Engine::Material* material, Engine::CommandBuffer& camBuffer) override;
    static void SetShadowProperties(float offsetH, float offsetV, float alpha, float landHeight, float scaleX, float scaleZ) {
        SetShadowPropertiesOn(EBufferType::BlurShadow, kMaterial, offsetH, offsetV, alpha, landHeight, scaleX, scaleZ);
    }
};

}  // namespace Tarvik
