/*
 * Lays out a string as glyph quads and keeps the mesh and the surrounding layout in step with it.
 * Setters that change something end in Changed, which marks the vertices dirty and asks for a
 * layout rebuild. PrepareForDraw catches what no setter reports, and OnPopulateMesh copies the
 * quads of mGenerator into the mesh. The width and height generators serve the preferred sizes.
 */
#include "platform/ui/Text.h"

#include "platform/core/Transform.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/UIUpdate.h"
#include "platform/ui/text/FontEngine.h"

namespace Engine {

// Covers destruction without an OnDisable, so no registration outlives the object.
Text::~Text() { UIUpdate::Unregister(this); }

void Text::SetText(std::string t) {
    if (t == mText) return;
    mText = std::move(t);
    Changed();
}

void Text::Changed() {
    SetVerticesDirty();
    if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void Text::OnEnable() {
    Graphic::OnEnable();
    UIUpdate::Register(this, this);
    Changed();
}

void Text::OnDisable() {
    UIUpdate::Unregister(this);
    // Disabling affects the layout too, so a rebuild is requested here as on enable.
    if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
    Graphic::OnDisable();
}

Rect Text::CurrentRect() const {
    RectTransform* rt = rectTransform();
    return rt ? rt->rect() : Rect{};
}

TextGenerationSettings Text::GetGenerationSettings(Rect rect) const {
    TextGenerationSettings s;
    // A size of zero or less is laid out as 1.
    s.fontSize = static_cast<float>(mFontSize > 0 ? mFontSize : 1);
    s.color = mColor;
    s.alignment = mAlignment;
    s.richText = mRichText;
    s.wrap = mHorizontalOverflow == HorizontalWrapMode::Wrap;
    s.lineSpacing = mLineSpacing;
    s.rightToLeft = mRightToLeft;
    s.rect = rect;
    return s;
}

const TextGenerator& Text::cachedTextGenerator() {
    mGenerator.PopulateFrom(mHeightGenerator, mText, GetGenerationSettings(CurrentRect()));
    return mGenerator;
}

void Text::PrepareForDraw() {
    const Rect r = CurrentRect();
    // A resize does not pass through Changed, so it is found by comparing with the rect the last
    // mesh was built for, recorded in OnPopulateMesh.
    if (!(r == mMeshRect) || !mGenerator.IsCurrent()) SetVerticesDirty();
    if (verticesDirty()) mGenerator.PopulateFrom(mHeightGenerator, mText, GetGenerationSettings(r));
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    mMeshRect = CurrentRect();
    const TextGenerator& g = cachedTextGenerator();
    for (const TextQuad& q : g.quads()) vh.AddUIVertexQuad(q.v);
}

Texture2D* Text::mainTexture() const { return FontEngine::Instance().atlas().texture(); }

float Text::preferredWidth() const { return mWidthGenerator.PreferredWidth(mText, GetGenerationSettings({})); }

float Text::preferredHeight() const {
    // Depends on the current rect width, so the width has to be settled before this height is
    // meaningful.
    return mHeightGenerator.PreferredHeight(mText, GetGenerationSettings({}), CurrentRect().width);
}

}  // namespace Engine
