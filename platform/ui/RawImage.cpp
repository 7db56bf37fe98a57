/*
 * Draws a texture as one quad over the element's rect, with mUvRect choosing the part shown.
 * Setters mark the graphic dirty when the value really changes. While enabled it is registered
 * with UIUpdate, and PrepareForDraw compares the current rect with the one the last mesh was built
 * for, so a resize made elsewhere also leads to a rebuild.
 */
#include "platform/ui/RawImage.h"

#include "platform/core/Transform.h"
#include "platform/ui/UIUpdate.h"

namespace Engine {

RawImage::~RawImage() { UIUpdate::Unregister(this); }

void RawImage::SetTexture(Texture* t) {
    if (mTexture.get() == t) return;
    mTexture = Ref<Texture>(t);
    SetAllDirty();
}

void RawImage::SetUvRect(Rect r) {
    if (r == mUvRect) return;
    mUvRect = r;
    SetVerticesDirty();
}

void RawImage::SetNativeSize() {
    Texture* t = texture();
    RectTransform* rt = rectTransform();
    if (!t || !rt) return;
    // With both anchors at one point the size delta is the size itself: a 200x100 texture with a
    // uv rect 0.5 wide and 1 high gives 100x100.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({static_cast<float>(t->width()) * mUvRect.width, static_cast<float>(t->height()) * mUvRect.height});
    SetVerticesDirty();
}

void RawImage::OnEnable() {
    Graphic::OnEnable();
    UIUpdate::Register(this, this);
}

void RawImage::OnDisable() {
    UIUpdate::Unregister(this);
    Graphic::OnDisable();
}

void RawImage::PrepareForDraw() {
    RectTransform* rt = rectTransform();
    if (rt && !(rt->rect() == mMeshRect)) SetVerticesDirty();
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    RectTransform* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->rect();
    // Without this record PrepareForDraw would go on seeing a changed rect.
    mMeshRect = r;
    const Rect u = mUvRect;
    const UIVertex quad[4] = {
        UIVertex::Make({r.xMin(), r.yMin(), 0}, mColor, {u.xMin(), u.yMin()}),
        UIVertex::Make({r.xMin(), r.yMax(), 0}, mColor, {u.xMin(), u.yMax()}),
        UIVertex::Make({r.xMax(), r.yMax(), 0}, mColor, {u.xMax(), u.yMax()}),
        UIVertex::Make({r.xMax(), r.yMin(), 0}, mColor, {u.xMax(), u.yMin()}),
    };
    vh.AddUIVertexQuad(quad);
}

}  // namespace Engine
