#pragma once
// Fades a subtree by one animated value: a canvas group for UI, the "_Color" alpha of renderers' shared materials
// and sprite colours, each from the alpha saved when first seen; destroying it restores them.
#include <map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/CanvasGroup.h"

class ObjectAlphaCtrl : public Engine::MonoBehaviour {
public:
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;
    // Collect again (saved values restored first, so a faded value is never taken as the original).
    void InitParticleRenderers();
    void InitSpriteRenderers();

    float alphaValue = 1;
    float m_PreviousAlphaValue = -1;
    std::vector<Engine::Ref<Engine::Renderer>> m_ParticleRenderers;
    std::vector<Engine::Ref<Engine::SpriteRenderer>> m_SpriteRenderers;
    std::map<Engine::Ref<Engine::Renderer>, float> m_InitialAlphaValues;
    std::map<Engine::Ref<Engine::SpriteRenderer>, float> m_InitialSpriteAlphaValues;
    Engine::Ref<Engine::CanvasGroup> canvasGroup;
    float canvasGroupOriginAlpha = -1;

private:
    void FindGroup();
    void Apply(bool force);
    void Restore();
};
