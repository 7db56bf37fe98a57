/*
 * Builds a graphic's quad, runs the mesh effects beside it over the result, and fades its draw
 * tint over time. BuildMesh lends the caller's lists to a VertexHelper, lets the virtual
 * OnPopulateMesh fill them, then passes them through the active effects. Changes to colour, tint
 * or effects only raise dirty flags and the mesh version, and the rebuild comes later through
 * BuildMesh. Fades run as a coroutine that writes the tint held by the CanvasRenderer beside the
 * graphic.
 */
#include "platform/ui/Graphic.h"

#include "platform/render/Material.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/CanvasDrawer.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/package/PackageAssets.h"

namespace Engine {

Material* Graphic::materialForRendering() const { return CanvasDrawer::MaterialForRendering(*this); }

void Graphic::SetMaterial(Material* m) {
    mMaterial = Ref<Material>(m);
    SetMaterialDirty();
}

void Graphic::BuildMesh(std::vector<UIVertex>& vertices, std::vector<uint32_t>& indices) {
    // The mesh is built in the caller's lists (their storage is reused, nothing is copied); they are handed back
    // also when a populate or an effect throws.
    VertexHelper vh;
    vh.Swap(vertices, indices);
    struct HandBack {
        VertexHelper& vh;
        std::vector<UIVertex>& vertices;
        std::vector<uint32_t>& indices;
        ~HandBack() { vh.Swap(vertices, indices); }
    } handBack{vh, vertices, indices};
    vh.Clear();
    OnPopulateMesh(vh);
    // Effects run in component order, each one working on the mesh the previous one left.
    for (const auto& c : gameObject()->Components())
        if (auto* fx = dynamic_cast<BaseMeshEffect*>(c.get()); fx && fx->isActiveAndEnabled()) fx->ModifyMesh(vh);
}

void BaseMeshEffect::OnEnable() {
    if (auto* g = GetComponent<Graphic>()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable() {
    if (auto* g = GetComponent<Graphic>()) g->SetVerticesDirty();
}

Color Graphic::drawTint() const {
    const auto* cr = GetComponent<CanvasRenderer>();
    return cr ? cr->GetColor() : Color::white();
}

void Graphic::SetDrawTint(Color c) {
    auto* cr = GetComponent<CanvasRenderer>();
    if (!cr) cr = gameObject()->AddComponent<CanvasRenderer>();
    const Color old = cr->GetColor();
    cr->SetColor(c);
    // A change of alpha alone leaves the mesh version as it is, so a pure alpha fade causes no
    // rebuild here.
    if (old.r != c.r || old.g != c.g || old.b != c.b) SetVerticesDirty();  // rgb is baked into the mesh
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
    if (!useAlpha && !useRGB) return;
    // Read before the running fade is stopped below, so a new fade carries on from the tint
    // reached so far instead of jumping.
    const Color from = drawTint();
    Color to = target;
    if (!useRGB) to = {from.r, from.g, from.b, target.a};
    if (!useAlpha) to.a = from.a;
    if (mFade.IsRunning()) StopCoroutine(mFade);
    mFade = {};
    if (duration <= 0 || !isActiveAndEnabled()) {
        SetDrawTint(to);
        return;
    }
    mFade = StartCoroutine(Fade(from, to, duration, ignoreTimeScale));
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    CrossFadeColor({1, 1, 1, alpha}, duration, ignoreTimeScale, true, false);
}

Routine Graphic::Fade(Color from, Color to, float duration, bool unscaled) {
    // Time is added after the wait, and the ratio is capped at 1, so the last step lands on `to`.
    // With a duration of 0.25 and frames of 0.1 the ratios are 0.4, 0.8 and 1.
    for (float t = 0; t < duration;) {
        co_await NextFrame{};
        t += unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
        SetDrawTint(Color::Lerp(from, to, std::min(t / duration, 1.f)));
    }
}

Texture* Graphic::drawTexture() const { return mainTexture(); }

RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    RectTransform* rt = rectTransform();
    if (rt == nullptr) return;
    const Rect r = rt->rect();
    // Corners go bottom-left, top-left, top-right, bottom-right, with texture coordinates to
    // match.
    const UIVertex quad[4] = {
        UIVertex::Make({r.xMin(), r.yMin(), 0}, mColor, {0, 0}),
        UIVertex::Make({r.xMin(), r.yMax(), 0}, mColor, {0, 1}),
        UIVertex::Make({r.xMax(), r.yMax(), 0}, mColor, {1, 1}),
        UIVertex::Make({r.xMax(), r.yMin(), 0}, mColor, {1, 0}),
    };
    vh.AddUIVertexQuad(quad);
}

}  // namespace Engine
