#pragma once
// The plain UI text: one string laid out in its rect by a nine-way alignment, wrapped at the rect's width.
// Its mesh has one quad per character of the text (tags, spaces and line feeds as empty quads); it samples the
// shared R8 glyph atlas (coverage in red).
#include <cstdint>
#include <string>

#include "platform/ui/Graphic.h"
#include "platform/ui/ILayoutElement.h"
#include "platform/ui/TextAnchor.h"
#include "platform/ui/text/TextGenerator.h"

namespace Engine {

enum class HorizontalWrapMode : int32_t { Wrap = 0, Overflow = 1 };

class Text : public Graphic, public ILayoutElement, public ICanvasElement {
public:
    ~Text() override;
    const std::string& text() const { return mText; }
    void SetText(std::string t);
    TextAnchor alignment() const { return mAlignment; }
    void SetAlignment(TextAnchor a) { Set(mAlignment, a); }
    int fontSize() const { return mFontSize; }
    void SetFontSize(int s) { Set(mFontSize, s); }
    bool supportRichText() const { return mRichText; }
    void SetSupportRichText(bool v) { Set(mRichText, v); }
    // The text reads right to left (its base direction).
    bool isRightToLeftText() const { return mRightToLeft; }
    void SetIsRightToLeftText(bool v) { Set(mRightToLeft, v); }
    float lineSpacing() const { return mLineSpacing; }
    void SetLineSpacing(float v) { Set(mLineSpacing, v); }
    HorizontalWrapMode horizontalOverflow() const { return mHorizontalOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode m) { Set(mHorizontalOverflow, m); }

    void OnPopulateMesh(VertexHelper& vh) override;
    Texture2D* mainTexture() const override;
    // The layout of the text in its current rect.
    const TextGenerator& cachedTextGenerator();

    // Width of the text unwrapped; height wrapped at the current width.
    float preferredWidth() const override;
    float preferredHeight() const override;

    void OnEnable() override;
    void OnDisable() override;
    void PrepareForDraw() override;

protected:
    TextGenerationSettings GetGenerationSettings(Rect rect) const;

private:
    friend void RegisterUITypes();
    template <class T> void Set(T& field, T v) {
        if (field == v) return;
        field = v;
        Changed();
    }
    void Changed();
    Rect CurrentRect() const;

    std::string mText;
    TextAnchor mAlignment = TextAnchor::UpperLeft;
    int mFontSize = 14;
    bool mRichText = true;
    bool mRightToLeft = false;
    float mLineSpacing = 1;
    HorizontalWrapMode mHorizontalOverflow = HorizontalWrapMode::Wrap;
    TextGenerator mGenerator;
    mutable TextGenerator mWidthGenerator, mHeightGenerator;  // caches of the preferred sizes
    Rect mMeshRect;
};

}  // namespace Engine
