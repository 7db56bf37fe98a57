#pragma once
// The rich-text label: tagged text (also sprites by name, <sprite name="x">, from its sprite atlas) with a
// horizontal and a vertical alignment. Glyphs sample the shared glyph atlas; sprites are drawn by child graphics
// ("Sprites", made before a draw when first needed), one per texture the shown sprites come from.
// RtlRichTextLabel is its variant that can be forced to lay the text out right to left.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/package/PackageAssets.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ILayoutElement.h"
#include "platform/ui/text/TextGenerator.h"

namespace Engine {

enum class HorizontalAlignment : int32_t { Left = 1, Center = 2, Right = 4, Justified = 8, Flush = 16, Geometry = 32 };
enum class VerticalAlignment : int32_t { Top = 256, Middle = 512, Bottom = 1024 };

class RichTextSpriteGraphic;

class RichTextLabel : public Graphic, public ILayoutElement, public ICanvasElement {
public:
    ~RichTextLabel() override;
    const std::string& text() const { return mText; }
    void SetText(std::string t);
    HorizontalAlignment horizontalAlignment() const { return mHorizontalAlignment; }
    void SetHorizontalAlignment(HorizontalAlignment a) { Set(mHorizontalAlignment, a); }
    VerticalAlignment verticalAlignment() const { return mVerticalAlignment; }
    void SetVerticalAlignment(VerticalAlignment a) { Set(mVerticalAlignment, a); }
    float fontSize() const { return mFontSize; }
    void SetFontSize(float s) { Set(mFontSize, s); }
    bool richText() const { return mRichText; }
    void SetRichText(bool v) { Set(mRichText, v); }
    bool isRightToLeftText() const { return mRightToLeft; }
    void SetIsRightToLeftText(bool v) { Set(mRightToLeft, v); }
    bool enableWordWrapping() const { return mWordWrapping; }
    void SetEnableWordWrapping(bool v) { Set(mWordWrapping, v); }
    // Extra distance between lines, in hundredths of the font size.
    float lineSpacing() const { return mLineSpacing; }
    void SetLineSpacing(float v) { Set(mLineSpacing, v); }
    // The sprites <sprite name="x"> picks from (by name).
    const std::vector<Ref<Sprite>>& spriteAsset() const { return mSpriteAsset; }
    void SetSpriteAsset(std::vector<Ref<Sprite>> sprites);

    void OnPopulateMesh(VertexHelper& vh) override;
    Texture2D* mainTexture() const override;
    const TextGenerator& textInfo();
    // Lays the text out again now.
    void ForceMeshUpdate();

    float preferredWidth() const override;
    float preferredHeight() const override;

    void OnEnable() override;
    void OnDisable() override;
    void PrepareForDraw() override;

    Sprite* FindSprite(const std::string& name) const;
    // The quads of the current layout's sprites on `texture`, in the label's space, with their texture coordinates.
    void PopulateSpriteMesh(VertexHelper& vh, const Texture2D* texture);

protected:
    virtual bool rightToLeft() const { return mRightToLeft; }
    TextGenerationSettings GetGenerationSettings(Rect rect) const;
    template <class T> void Set(T& field, T v) {
        if (field == v) return;
        field = v;
        Changed();
    }
    void Changed();

private:
    friend void RegisterUITypes();
    Rect CurrentRect() const;

    std::string mText;
    HorizontalAlignment mHorizontalAlignment = HorizontalAlignment::Left;
    VerticalAlignment mVerticalAlignment = VerticalAlignment::Top;
    float mFontSize = 36;
    bool mRichText = true;
    bool mRightToLeft = false;
    bool mWordWrapping = true;
    float mLineSpacing = 0;
    std::vector<Ref<Sprite>> mSpriteAsset;
    TextGenerator mGenerator;
    mutable TextGenerator mWidthGenerator, mHeightGenerator;  // caches of the preferred sizes
    Rect mMeshRect;
    std::vector<Ref<RichTextSpriteGraphic>> mSpriteGraphics;
};

class RtlRichTextLabel : public RichTextLabel {
public:
    // Forces right-to-left layout of the whole text.
    bool forceRtl() const { return mForceRtl; }
    void SetForceRtl(bool v) { Set(mForceRtl, v); }

protected:
    bool rightToLeft() const override { return mForceRtl || RichTextLabel::rightToLeft(); }

private:
    friend void RegisterUITypes();
    bool mForceRtl = false;
};

// The sprites of one texture of a rich-text label on its parent.
class RichTextSpriteGraphic : public Graphic {
public:
    void OnPopulateMesh(VertexHelper& vh) override;
    Texture2D* mainTexture() const override { return mTexture.get(); }
    void SetTexture(Texture2D* t) { mTexture = Ref<Texture2D>(t); }

private:
    friend void RegisterUITypes();
    Ref<Texture2D> mTexture;
};

}  // namespace Engine
