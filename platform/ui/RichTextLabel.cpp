/*
 * Lays out tagged text and splits the resulting quads between two kinds of mesh: glyph quads go
 * into the label's own, sprite quads into child graphics, one per texture. A change marks these
 * meshes and the layout dirty; PrepareForDraw then refreshes the layout and creates missing
 * children, after which the label and its children build their meshes from the same textInfo().
 * Preferred sizes are measured with separate generators, so measuring leaves the drawn layout
 * alone.
 */
#include "platform/ui/RichTextLabel.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/UIUpdate.h"
#include "platform/ui/text/FontEngine.h"

namespace Engine {

RichTextLabel::~RichTextLabel() { UIUpdate::Unregister(this); }

void RichTextLabel::SetText(std::string t) {
    if (t == mText) return;
    mText = std::move(t);
    Changed();
}

void RichTextLabel::SetSpriteAsset(std::vector<Ref<Sprite>> sprites) {
    // The sprites reach the generators through the spriteAspect callback, not as a value in the
    // settings, so layouts made with the old ones are dropped explicitly.
    mSpriteAsset = std::move(sprites);
    mGenerator.Invalidate();
    mWidthGenerator.Invalidate();
    mHeightGenerator.Invalidate();
    Changed();
}

void RichTextLabel::Changed() {
    SetVerticesDirty();
    // The child graphics have meshes of their own, which marking the label does not cover.
    for (const auto& g : mSpriteGraphics)
        if (g) g->SetVerticesDirty();
    if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void RichTextLabel::OnEnable() {
    Graphic::OnEnable();
    UIUpdate::Register(this, this);
    Changed();
}

void RichTextLabel::OnDisable() {
    UIUpdate::Unregister(this);
    if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
    Graphic::OnDisable();
}

Rect RichTextLabel::CurrentRect() const {
    RectTransform* rt = rectTransform();
    return rt ? rt->rect() : Rect{};
}

Sprite* RichTextLabel::FindSprite(const std::string& name) const {
    for (const auto& s : mSpriteAsset)
        if (s && s->name() == name) return s.get();
    return nullptr;
}

TextGenerationSettings RichTextLabel::GetGenerationSettings(Rect rect) const {
    TextGenerationSettings s;
    // A size of zero or less is laid out as 1.
    s.fontSize = mFontSize > 0 ? mFontSize : 1;
    s.color = mColor;
    // Justified and Flush have no column here and fall to 0, like Left.
    const int col = mHorizontalAlignment == HorizontalAlignment::Center || mHorizontalAlignment == HorizontalAlignment::Geometry ? 1
                    : mHorizontalAlignment == HorizontalAlignment::Right                                                       ? 2
                                                                                                                               : 0;
    const int row = mVerticalAlignment == VerticalAlignment::Middle ? 1 : mVerticalAlignment == VerticalAlignment::Bottom ? 2 : 0;
    s.alignment = MakeAnchor(row, col);
    s.richText = mRichText;
    s.sprites = mRichText;
    s.wrap = mWordWrapping;
    // Turns hundredths into a factor: 0 gives 1, 50 gives 1.5, -20 gives 0.8.
    s.lineSpacing = 1 + mLineSpacing / 100.f;
    s.rightToLeft = rightToLeft();
    s.rect = rect;
    // Captures the label, so the settings must not be used after it is gone. A 64x32 sprite gives
    // 2; an unknown name or a zero height gives 0.
    s.spriteAspect = [this](const std::string& name) -> float {
        Sprite* sp = FindSprite(name);
        return sp && sp->rect().height > 0 ? sp->rect().width / sp->rect().height : 0.f;
    };
    return s;
}

// The result refers to the label's own generator, so a later call can change what an earlier
// reference shows.
const TextGenerator& RichTextLabel::textInfo() {
    mGenerator.PopulateFrom(mHeightGenerator, mText, GetGenerationSettings(CurrentRect()));
    return mGenerator;
}

void RichTextLabel::ForceMeshUpdate() {
    mGenerator.Invalidate();
    textInfo();
    Changed();
}


void RichTextLabel::PrepareForDraw() {
    const Rect r = CurrentRect();
    // Catches what no setter reports: a rect resized from outside, or a layout that the generator
    // no longer holds to be current.
    if (!(r == mMeshRect) || !mGenerator.IsCurrent()) SetVerticesDirty();
    if (!verticesDirty()) return;
    const TextGenerator& info = textInfo();
    // A graphic per texture of the shown sprites (a copied label brings its own along).
    mSpriteGraphics.clear();
    for (Transform* c : transform()->Children())
        if (auto* found = c->gameObject()->GetComponent<RichTextSpriteGraphic>()) mSpriteGraphics.emplace_back(found);
    // Adds a child for each texture not yet covered: three sprites from two textures need two. A
    // child whose texture is no longer shown stays and ends up with an empty mesh.
    for (const TextQuad& q : info.quads()) {
        if (q.sprite < 0) continue;
        Sprite* sp = FindSprite(info.spriteNames()[static_cast<size_t>(q.sprite)]);
        Texture2D* tex = sp ? sp->texture() : nullptr;
        if (!tex) continue;
        bool have = false;
        for (const auto& g : mSpriteGraphics) have = have || (g && g->mainTexture() == tex);
        if (have) continue;
        // Made here, before the canvas walks the hierarchy to draw.
        GameObject* child = GameObject::Create("Sprites");
        child->AddComponent<RectTransform>()->SetParent(transform(), false);
        auto* g = child->AddComponent<RichTextSpriteGraphic>();
        // Keeps the child from taking pointer hits in place of the label.
        g->SetRaycastTarget(false);
        g->SetTexture(tex);
        mSpriteGraphics.emplace_back(g);
    }
    for (const auto& g : mSpriteGraphics) {
        if (!g) continue;
        RectTransform* rt = g->rectTransform();
        // The sprite quads are in the label's space, so the child needs the same rect and pivot
        // for them to land in place.
        rt->Stretch();
        if (RectTransform* own = rectTransform()) rt->SetPivot(own->pivot());
        g->SetVerticesDirty();
    }
}

void RichTextLabel::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    // Noted here for the comparison in PrepareForDraw.
    mMeshRect = CurrentRect();
    for (const TextQuad& q : textInfo().quads())
        if (q.sprite < 0 && q.visible) vh.AddUIVertexQuad(q.v);
}

void RichTextLabel::PopulateSpriteMesh(VertexHelper& vh, const Texture2D* texture) {
    vh.Clear();
    const TextGenerator& g = textInfo();
    for (const TextQuad& q : g.quads()) {
        if (q.sprite < 0) continue;
        Sprite* sp = FindSprite(g.spriteNames()[static_cast<size_t>(q.sprite)]);
        Texture2D* tex = sp ? sp->texture() : nullptr;
        if (!tex || tex != texture || tex->width() <= 0 || tex->height() <= 0) continue;
        const Rect sr = sp->rect();
        const float W = static_cast<float>(tex->width()), H = static_cast<float>(tex->height());
        // Position and colour stay as laid out; just the texture coordinates are replaced. The
        // sprite's pixel rect is divided by the texture size: x 32 to 64 in a texture 128 wide
        // becomes 0.25 to 0.5.
        UIVertex v[4] = {q.v[0], q.v[1], q.v[2], q.v[3]};
        v[0].uv0 = {sr.xMin() / W, sr.yMin() / H};
        v[1].uv0 = {sr.xMin() / W, sr.yMax() / H};
        v[2].uv0 = {sr.xMax() / W, sr.yMax() / H};
        v[3].uv0 = {sr.xMax() / W, sr.yMin() / H};
        vh.AddUIVertexQuad(v);
    }
}

Texture2D* RichTextLabel::mainTexture() const { return FontEngine::Instance().atlas().texture(); }

float RichTextLabel::preferredWidth() const { return mWidthGenerator.PreferredWidth(mText, GetGenerationSettings({})); }

// The settings carry an empty rect, and the width to measure against is passed on its own: the
// label's current one, so the height depends on the width being set first.
float RichTextLabel::preferredHeight() const {
    return mHeightGenerator.PreferredHeight(mText, GetGenerationSettings({}), CurrentRect().width);
}

// Pulls its quads from the label on the parent object; under any other parent the mesh stays
// empty.
void RichTextSpriteGraphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    Transform* p = transform()->parent();
    auto* label = p ? p->gameObject()->GetComponent<RichTextLabel>() : nullptr;
    if (!label) return;
    label->PopulateSpriteMesh(vh, mTexture.get());
    // The sprites are part of the label's mesh (in its space): the label's mesh effects shape them too.
    for (const auto& c : label->gameObject()->Components())
        if (auto* fx = dynamic_cast<BaseMeshEffect*>(c.get()); fx && fx->isActiveAndEnabled()) fx->ModifyMesh(vh);
}

}  // namespace Engine
