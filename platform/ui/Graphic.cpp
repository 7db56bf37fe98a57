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
    static VertexHelper shared;
    static bool busy = false;
    VertexHelper nested;  // a mesh built while another one is (an effect building its text's)
    VertexHelper& vh = busy ? nested : shared;
    // The outermost build frees the shared helper again, also when a populate or an effect throws.
    struct Release {
        bool outer;
        ~Release() {
            if (outer) busy = false;
        }
    } release{!busy};
    busy = true;
    vh.Clear();
    OnPopulateMesh(vh);
    for (const auto& c : gameObject()->Components())
        if (auto* fx = dynamic_cast<BaseMeshEffect*>(c.get()); fx && fx->isActiveAndEnabled()) fx->ModifyMesh(vh);
    vertices.assign(vh.vertices().begin(), vh.vertices().end());
    indices.assign(vh.indices().begin(), vh.indices().end());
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
    if (old.r != c.r || old.g != c.g || old.b != c.b) SetVerticesDirty();  // rgb is baked into the mesh
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
    if (!useAlpha && !useRGB) return;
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
    const UIVertex quad[4] = {
        UIVertex::Make({r.xMin(), r.yMin(), 0}, mColor, {0, 0}),
        UIVertex::Make({r.xMin(), r.yMax(), 0}, mColor, {0, 1}),
        UIVertex::Make({r.xMax(), r.yMax(), 0}, mColor, {1, 1}),
        UIVertex::Make({r.xMax(), r.yMin(), 0}, mColor, {1, 0}),
    };
    vh.AddUIVertexQuad(quad);
}

}  // namespace Engine
