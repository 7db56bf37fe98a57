#pragma once
// Lays text out in a rect: rich-text markup, bidirectional order (FriBidi), shaping (HarfBuzz), font fallback,
// wrapping, line spacing and nine-way alignment. The result is one quad per character of the source (markup, line
// feeds and spaces as empty quads), glyph quads sampling the shared glyph atlas and sprite quads.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/TextAnchor.h"
#include "platform/ui/VertexHelper.h"

namespace Engine {

struct TextGenerationSettings {
    float fontSize = 14;
    Color color = Color::white();
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    bool sprites = false;  // <sprite name="x"> tags
    bool wrap = true;      // wrap at the rect width (a rect width ≤ 0 never wraps)
    float lineSpacing = 1;
    bool rightToLeft = false;  // base direction right to left (else taken from the first strong character)
    Rect rect;
    // Width over height of a named sprite, or ≤ 0 when the atlas has no such sprite.
    std::function<float(const std::string&)> spriteAspect;
    bool operator==(const TextGenerationSettings& o) const { return color == o.color && SameLayout(o); }
    // Lays out the same lines (the rect's height, position and the alignment aside).
    bool SameLines(const TextGenerationSettings& o) const;
    // Equal but for the colour.
    bool SameLayout(const TextGenerationSettings& o) const {
        return fontSize == o.fontSize && alignment == o.alignment && richText == o.richText &&
               sprites == o.sprites && wrap == o.wrap && lineSpacing == o.lineSpacing &&
               rightToLeft == o.rightToLeft && rect == o.rect;
    }
};

struct TextQuad {
    UIVertex v[4];  // bottom-left, top-left, top-right, bottom-right
    int character = -1;  // index of the source character
    int sprite = -1;     // a sprite quad: index into spriteNames()
    bool visible = false;
    int line = 0;        // the line it is on
    int face = -1;       // the font face of a glyph (FontEngine), -1 for boxes, sprites and empty quads
    uint32_t glyph = 0;  // its glyph id in that face
};

class TextGenerator {
public:
    // Lays `text` out; the same text and settings again (and an unchanged atlas) reuse the last result.
    void Populate(const std::string& text, const TextGenerationSettings& settings);
    // The same, moving the quads of `other` into place when it laid out the same lines of the same text.
    void PopulateFrom(const TextGenerator& other, const std::string& text, const TextGenerationSettings& settings);
    // Width of the text unwrapped, and its height wrapped at `width` (this generator serves as their cache).
    float PreferredWidth(const std::string& text, TextGenerationSettings settings);
    float PreferredHeight(const std::string& text, TextGenerationSettings settings, float width);
    // Quads in source character order, one per character; extra glyphs of a character (rare shapings) and sprite
    // quads follow.
    const std::vector<TextQuad>& quads() const { return mQuads; }
    const std::vector<std::string>& spriteNames() const { return mSpriteNames; }
    int characterCount() const { return mCharacterCount; }
    int lineCount() const { return mLineCount; }
    // Size of the laid-out block (the widest line, all lines' heights).
    float width() const { return mWidth; }
    float height() const { return mHeight; }
    // False when the atlas changed since the layout (the texture coordinates are stale).
    bool IsCurrent() const;
    void Invalidate() { mValid = false; }

private:
    void Layout(const std::string& text, const TextGenerationSettings& s);
    float OffsetX(const TextGenerationSettings& s, int line) const;
    float Top(const TextGenerationSettings& s) const;

    bool mValid = false;
    std::string mText;
    TextGenerationSettings mSettings;
    uint32_t mGeneration = 0;
    std::vector<TextQuad> mQuads;
    std::vector<bool> mOwnColor;
    std::vector<float> mLineWidths;  // per quad: coloured by the settings (not by a tag or as a sprite)
    std::vector<std::string> mSpriteNames;
    int mCharacterCount = 0;
    int mLineCount = 0;
    float mWidth = 0, mHeight = 0;
};

}  // namespace Engine
