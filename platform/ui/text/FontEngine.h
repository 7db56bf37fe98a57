#pragma once
// Fonts for UI text: FreeType faces in fallback order (Latin and Arabic first, then CJK), HarfBuzz fonts for
// shaping, and the glyph cache over one shared atlas. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/text/GlyphAtlas.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace Engine {

struct FontFace {
    std::string path;
    FT_FaceRec_* ft = nullptr;
    hb_font_t* hb = nullptr;  // scaled to font units
    bool syntheticBold = false;
    float unitsPerEm = 1;
    float ascender = 0, descender = 0, lineHeight = 0;  // font units
};

struct GlyphBitmap {
    bool inAtlas = false;  // false for an empty bitmap (a space)
    AtlasRect rect;
    float left = 0, top = 0;  // bitmap offset from the pen, pixels (y up)
    float scale = 1;          // quad size over bitmap size (sizes above the raster limit are scaled up)
};

class FontEngine {
public:
    static FontEngine& Instance();
    ~FontEngine();

    // Replaces the font files (regular and bold fallback chains); the default is Debian's DejaVu Sans and Droid
    // Sans Fallback. Empties the glyph cache.
    void SetFontPaths(std::vector<std::string> regular, std::vector<std::string> bold);
    static std::vector<std::string> DefaultRegular();
    static std::vector<std::string> DefaultBold();

    // Faces of a style in fallback order (a file that cannot be opened logs once and is left out).
    const std::vector<int>& Chain(bool bold);
    const FontFace& face(int id) const { return *mFaces[static_cast<size_t>(id)]; }
    // The first face of the chain that has `c`, else -1.
    int FaceFor(char32_t c, bool bold);
    bool HasChar(int face, char32_t c) const;
    // Line metrics of a style's first face, per pixel of font size (DejaVu's when no face loads).
    float AscentRatio(bool bold);
    float LineHeightRatio(bool bold);

    const GlyphBitmap& Glyph(int face, uint32_t glyph, int pixelSize, bool italic);
    // The box drawn for a character no font has; its advance per pixel of size is kBoxAdvance.
    const GlyphBitmap& Box(int pixelSize);
    static constexpr float kBoxAdvance = 0.6f;

    GlyphAtlas& atlas() { return *mAtlas; }

private:
    FontEngine();
    int Load(const std::string& path, bool syntheticBold);
    void ResetCache();

    FT_LibraryRec_* mLibrary = nullptr;
    std::vector<std::unique_ptr<FontFace>> mFaces;
    std::unordered_map<std::string, int> mFaceByKey;
    std::vector<std::string> mPaths[2];
    std::vector<int> mChain[2];
    bool mChainLoaded[2] = {false, false};
    std::unordered_map<uint64_t, GlyphBitmap> mGlyphs;
    std::unique_ptr<GlyphAtlas> mAtlas;
};

}  // namespace Engine
