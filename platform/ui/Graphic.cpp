#include "platform/ui/Graphic.h"

#include "platform/render/Material.h"

#include "platform/core/Transform.h"
#include "platform/ui/CanvasDrawer.h"
#include "platform/package/PackageAssets.h"

namespace Engine {

Material* Graphic::materialForRendering() const { return CanvasDrawer::MaterialForRendering(*this); }

void Graphic::SetMaterial(Material* m) {
    mMaterial = Ref<Material>(m);
    SetMaterialDirty();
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
