#pragma once
// The scene's one blur quad: a horizontal quad drawn before the opaque image effects with a material that samples
// the 1024 x 1024 shadow texture the blur-shadow casters draw into ("_OrthShadowTex", cleared every frame).
#include <memory>

#include "RenderCommandBuffer.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTexture.h"

namespace Tarvik {

class RenderCommandBlurQuad : public RenderCommandBuffer {
public:
    static constexpr const char* kMaterial = "Material/ShadowQuad";
    static constexpr int kShadowSize = 1024;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    EBufferType GetBufferType() const override { return EBufferType::BlurQuad; }
    Engine::CameraEvent GetCameraEvent() const override { return Engine::CameraEvent::BeforeImageEffectsOpaque; }
    std::unique_ptr<Engine::Material> GetMaterial() override { return LoadMaterial(); }
    static std::unique_ptr<Engine::Material> LoadMaterial() { return CopyOf(kMaterial); }
    void OnUpdateBuffer(Engine::Material* material, Engine::CommandBuffer& camBuffer) override;

    static RenderCommandBlurQuad* Get() { return mInstance.get(); }
    static Engine::RenderTexture* GetShadowRT();
    static void SetQuadHeight(float landHeight);
    void SetShadowMeshHW(float height, float width, float rotation, float y);
    Engine::RenderTexture* GetRT();
    // The quad as last built (null before the first rebuild).
    Engine::Mesh* quadMesh() const { return mQuad.get(); }

    float mMeshW = 13.86f, mMeshH = 6.4f, mMeshY = 0.1f, mMeshRotation = 0;

private:
    static inline Engine::Ref<RenderCommandBlurQuad> mInstance;
    std::unique_ptr<Engine::RenderTexture> mRt;
    std::unique_ptr<Engine::Mesh> mQuad;
};

}  // namespace Tarvik
