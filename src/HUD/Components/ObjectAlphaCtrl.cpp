/*
 * Fades everything beneath one object from a single alpha value. Enabling finds or adds a canvas
 * group, collects the renderers and sprites, then forces one write. After that Update writes the
 * group alpha each frame, but the materials and sprites only when the value has changed. The two
 * maps of saved alphas outlive every new collection, and both the fading and the restoring work
 * from them.
 */
#include "ObjectAlphaCtrl.h"

#include "HUD/Common/Render/ActiveRenderers.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

using namespace Engine;

namespace {


bool HasColor(Renderer* r) { return r && r->sharedMaterial() && r->sharedMaterial()->HasProperty("_Color"); }

}  // namespace

// An origin alpha of -1 marks a group that was added here, so OnDestroy knows to destroy it rather
// than reset it.
void ObjectAlphaCtrl::FindGroup() {
    if (canvasGroup) return;
    if (auto* g = GetComponent<CanvasGroup>()) {
        canvasGroup = Ref<CanvasGroup>(g);
        canvasGroupOriginAlpha = g->alpha();
    } else {
        canvasGroup = Ref<CanvasGroup>(gameObject()->AddComponent<CanvasGroup>());
        canvasGroupOriginAlpha = -1;
    }
}

void ObjectAlphaCtrl::OnEnable() {
    FindGroup();
    InitParticleRenderers();
    InitSpriteRenderers();
    Apply(true);
}

void ObjectAlphaCtrl::InitParticleRenderers() {
    Restore();
    m_ParticleRenderers.clear();
    for (Renderer* r : Tarvik::ActiveRenderersBelow(gameObject())) {
        // Sprites have their own list, so taking them here as well would fade them twice.
        if (!r->sharedMaterial() || dynamic_cast<SpriteRenderer*>(r)) continue;
        m_ParticleRenderers.emplace_back(r);
        // An alpha saved earlier is kept, so collecting again cannot replace the original.
        if (HasColor(r) && !m_InitialAlphaValues.count(Ref<Renderer>(r)))
            m_InitialAlphaValues[Ref<Renderer>(r)] = r->sharedMaterial()->color().a;
    }
    // No alpha from 0 to 1 matches -1, so the next Apply writes to the new list even without
    // force.
    m_PreviousAlphaValue = -1;
}

void ObjectAlphaCtrl::InitSpriteRenderers() {
    Restore();
    m_SpriteRenderers.clear();
    for (SpriteRenderer* s : GetComponentsInChildren<SpriteRenderer>(true)) {
        m_SpriteRenderers.emplace_back(s);
        if (!m_InitialSpriteAlphaValues.count(Ref<SpriteRenderer>(s))) m_InitialSpriteAlphaValues[Ref<SpriteRenderer>(s)] = s->color().a;
    }
    m_PreviousAlphaValue = -1;
}

void ObjectAlphaCtrl::Update() { Apply(false); }

void ObjectAlphaCtrl::Apply(bool force) {
    FindGroup();
    if (canvasGroup) canvasGroup->SetAlpha(alphaValue);
    if (!force && Mathf::Approximately(alphaValue, m_PreviousAlphaValue)) return;
    m_PreviousAlphaValue = alphaValue;
    for (const auto& r : m_ParticleRenderers) {
        auto it = m_InitialAlphaValues.find(r);
        if (!r || !HasColor(r.get()) || it == m_InitialAlphaValues.end()) continue;
        Color c = r->sharedMaterial()->color();
        // Multiplying the saved alpha, not the current one, stops the fade compounding: saved 0.8
        // at alphaValue 0.5 gives 0.4 however often it runs.
        c.a = it->second * alphaValue;
        r->sharedMaterial()->SetColor("_Color", c);
    }
    for (const auto& s : m_SpriteRenderers) {
        auto it = m_InitialSpriteAlphaValues.find(s);
        if (!s || it == m_InitialSpriteAlphaValues.end()) continue;
        Color c = s->color();
        c.a = it->second * alphaValue;
        s->SetColor(c);
    }
}

void ObjectAlphaCtrl::Restore() {
    for (const auto& [r, a] : m_InitialAlphaValues) {
        if (!r || !HasColor(r.get())) continue;
        Color c = r->sharedMaterial()->color();
        c.a = a;
        r->sharedMaterial()->SetColor("_Color", c);
    }
    for (const auto& [s, a] : m_InitialSpriteAlphaValues) {
        if (!s) continue;
        Color c = s->color();
        c.a = a;
        s->SetColor(c);
    }
}

void ObjectAlphaCtrl::OnDestroy() {
    Restore();
    if (CanvasGroup* g = canvasGroup.get()) {
        if (canvasGroupOriginAlpha < 0) Object::Destroy(g);
        else g->SetAlpha(canvasGroupOriginAlpha);
    }
}
