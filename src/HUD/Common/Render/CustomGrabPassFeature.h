#pragma once
// Renderer feature: every game-camera frame it copies the camera colour into "_ScreenGrabTexture" and draws the
// transparents whose shader passes carry the listed tags; while a blur is requested it instead blurs the camera
// colour once into settings.blurRT. Nothing at all while the tag list is empty.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Material.h"
#include "platform/render/ScriptableRenderer.h"
#include "platform/render/Shader.h"

class CustomGrabPassFeature : public Engine::ScriptableRendererFeature {
public:
    class Setting {
    public:
        std::vector<std::string> shaderTagIdList;
        bool useBlur = false;
        std::shared_ptr<Engine::RTHandle> blurRT;
        Engine::Ref<Engine::Shader> blurShader;
    };

    class BlitPass : public Engine::ScriptableRenderPass {
    public:
        BlitPass();
        void Configure(Engine::CommandBuffer& cmd, const Engine::RenderTextureDescriptor& d) override;
        void Execute(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) override;
        std::shared_ptr<Engine::RTHandle> mRT;
        Engine::RenderTexture* m_CameraColorTarget = nullptr;
    };

    class CustomObjectRenderingPass : public Engine::ScriptableRenderPass {
    public:
        explicit CustomObjectRenderingPass(std::vector<std::string> tags);
        void Execute(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) override;
        std::vector<std::string> shaderTagIdList;
        int mQueueMin = 2501, mQueueMax = 5000;
        Engine::RenderTexture* m_CameraColorTarget = nullptr;
    };

    class BlurPass : public Engine::ScriptableRenderPass {
    public:
        BlurPass(Setting* s, Engine::Shader* shader);
        void Configure(Engine::CommandBuffer& cmd, const Engine::RenderTextureDescriptor& d) override;
        void Execute(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) override;
        void OnCameraCleanup(Engine::CommandBuffer& cmd) override;
        Setting* setting;
        std::unique_ptr<Engine::Material> mBlurMat;
        std::shared_ptr<Engine::RTHandle> blurRTTemp;
        Engine::RenderTexture* m_CameraColorTarget = nullptr;
    };

    CustomGrabPassFeature() { name = "CustomGrabPassFeature"; }
    void Create() override;
    void AddRenderPasses(Engine::ScriptableRenderer& renderer, Engine::RenderingData& data) override;
    void SetupRenderPasses(Engine::ScriptableRenderer& renderer, const Engine::RenderingData& data) override;
    void DestroyRT();
    // The listed tags: only its object pass draws them (in a blur frame nothing does).
    std::vector<std::string> ClaimedPassTags() const override { return settings.shaderTagIdList; }

    Setting settings;
    std::unique_ptr<BlitPass> mBlitPass;
    std::unique_ptr<CustomObjectRenderingPass> mCustomObjPass;
    std::unique_ptr<BlurPass> mBlurPass;
};
