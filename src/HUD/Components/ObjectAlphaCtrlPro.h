#pragma once
// Fades a subtree by per-object records (skeleton graphics and meshes, canvas renderers, particle start colours,
// sprites, images): each
// saved value times alphaValue every frame; destroying it restores them.
#include <vector>

#include "platform/core/Component.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/skeleton/SkeletonGraphic.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/Image.h"

class ObjectAlphaCtrlPro : public Engine::MonoBehaviour {
public:
    class RendererData {
    public:
        Engine::Ref<Engine::SkeletonGraphic> skeletonUiGraphic;
        Engine::Color originalGraphicColor;
        Engine::Ref<Engine::SkeletonAnimation> skeletonMeshRenderer;
        float originalSkeletonAlpha = 1;
        Engine::Ref<Engine::CanvasRenderer> canvasRenderer;
        float originalCanvasAlpha = 1;
        Engine::Ref<Engine::ParticleSystem> particleSystem;
        Engine::ParticleSystem::MainModule* particleMain = nullptr;
        Engine::Color originalParticleColor;
        Engine::Ref<Engine::SpriteRenderer> spriteRenderer;
        Engine::Color originalSpriteColor;
        Engine::Ref<Engine::Image> image;
        Engine::Color originalImageColor;
    };

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;
    void SetAlpha(float value);
    // Collects the records again (restoring the old ones first) and saves the current values.
    void RefreshRendererList();

    float alphaValue = 1;
    bool includeChildren = true;
    std::vector<RendererData> allRenderers;
    bool isInitialized = false;

private:
    void Collect(Engine::GameObject* go);
    void Apply();
    void Restore();
};
