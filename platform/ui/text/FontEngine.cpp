/*
 * Opens scalable faces through FreeType, gives each a HarfBuzz font, and rasterises glyphs on
 * demand into one shared atlas. A character is resolved by walking its style's chain, which loads
 * on first use; the face id found there indexes mFaces and becomes part of the glyph cache key.
 * Faces live as long as the engine, so ids stay valid when the font paths change. Cached glyphs
 * hold rectangles in the atlas, so the cache and the atlas are emptied together.
 */
#include "platform/ui/text/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include <hb.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/core/Debug.h"

namespace Engine {

namespace {
constexpr int kMaxRaster = 256;  // larger sizes reuse this raster, scaled
// Paths already reported, shared by both styles, so a file absent from both chains is logged once.
std::set<std::string>& LoggedMissing() {
    static std::set<std::string> s;
    return s;
}
}  // namespace

FontEngine& FontEngine::Instance() {
    static FontEngine engine;
    return engine;
}

std::vector<std::string> FontEngine::DefaultRegular() {
    return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"};
}
std::vector<std::string> FontEngine::DefaultBold() {
    return {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
            "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"};
}

FontEngine::FontEngine() {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) Debug::LogError("text: FreeType did not start");
    mLibrary = lib;
    mPaths[0] = DefaultRegular();
    mPaths[1] = DefaultBold();
    mAtlas = std::make_unique<GlyphAtlas>();
}

// HarfBuzz fonts and faces go before the library, because FT_Done_FreeType also discards the faces
// it still owns.
FontEngine::~FontEngine() {
    for (auto& f : mFaces) {
        if (f->hb) hb_font_destroy(f->hb);
        if (f->ft) FT_Done_Face(f->ft);
    }
    mFaces.clear();
    if (mLibrary) FT_Done_FreeType(mLibrary);
}

// Ends every reference handed out by Glyph and Box, so a caller must copy what it needs beyond the
// next glyph request.
void FontEngine::ResetCache() {
    mGlyphs.clear();
    mAtlas->Reset();
}

void FontEngine::SetFontPaths(std::vector<std::string> regular, std::vector<std::string> bold) {
    mPaths[0] = std::move(regular);
    mPaths[1] = std::move(bold);
    // The chains are rebuilt by the next Chain call. A path loaded earlier gets its old id back
    // through mFaceByKey.
    mChainLoaded[0] = mChainLoaded[1] = false;
    ResetCache();
}

int FontEngine::Load(const std::string& path, bool syntheticBold) {
    // One file may be held twice, plain and emboldened, because the flag sits on the face: "a.ttf"
    // and "a.ttf#bold" get separate ids.
    const std::string key = path + (syntheticBold ? "#bold" : "");
    if (auto it = mFaceByKey.find(key); it != mFaceByKey.end()) return it->second;
    FT_Face ft = nullptr;
    std::error_code ec;
    if (!mLibrary || !std::filesystem::is_regular_file(path, ec) || FT_New_Face(mLibrary, path.c_str(), 0, &ft) != 0 ||
        !FT_IS_SCALABLE(ft)) {
        // A face is open here when the file was readable but holds no scalable outlines. The
        // failure is not stored in mFaceByKey, so the path is tried again when a chain is next
        // rebuilt.
        if (ft) FT_Done_Face(ft);
        if (LoggedMissing().insert(path).second) Debug::LogError("text: font missing: " + path);
        return -1;
    }
    auto f = std::make_unique<FontFace>();
    f->path = path;
    f->ft = ft;
    f->syntheticBold = syntheticBold;
    // Used as a divisor for metrics and shaping, so it must not be zero.
    f->unitsPerEm = ft->units_per_EM > 0 ? ft->units_per_EM : 2048;
    f->ascender = ft->ascender;
    f->descender = ft->descender;
    // The descender is normally negative, so the difference is a full height: 1900 and -480 give
    // 2380.
    f->lineHeight = ft->height > 0 ? ft->height : ft->ascender - ft->descender;
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    f->hb = hb_font_create(face);
    // With the scale equal to the units per em, HarfBuzz reports positions in font units, and one
    // font serves all sizes.
    hb_font_set_scale(f->hb, static_cast<int>(f->unitsPerEm), static_cast<int>(f->unitsPerEm));
    // The HarfBuzz font keeps its own references to the face and its data, so the local ones are
    // released.
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    mFaces.push_back(std::move(f));
    const int id = static_cast<int>(mFaces.size() - 1);
    mFaceByKey[key] = id;
    return id;
}

const std::vector<int>& FontEngine::Chain(bool bold) {
    const int s = bold ? 1 : 0;
    if (!mChainLoaded[s]) {
        // Set even if no file loads, so missing files are not looked up again on each call.
        mChainLoaded[s] = true;
        mChain[s].clear();
        for (size_t i = 0; i < mPaths[s].size(); ++i) {
            // A bold chain entry that is also a regular font (no bold face of its own) is emboldened.
            const bool synth = bold && std::find(mPaths[0].begin(), mPaths[0].end(), mPaths[s][i]) != mPaths[0].end();
            const int id = Load(mPaths[s][i], synth);
            if (id >= 0) mChain[s].push_back(id);
        }
    }
    return mChain[s];
}

int FontEngine::FaceFor(char32_t c, bool bold) {
    // Glyph index 0 means the face lacks the character.
    for (int id : Chain(bold))
        if (FT_Get_Char_Index(mFaces[static_cast<size_t>(id)]->ft, c) != 0) return id;
    return -1;
}

bool FontEngine::HasChar(int id, char32_t c) const {
    return FT_Get_Char_Index(mFaces[static_cast<size_t>(id)]->ft, c) != 0;
}

float FontEngine::AscentRatio(bool bold) {
    const auto& chain = Chain(bold);
    if (chain.empty()) return 0.928f;
    const FontFace& f = face(chain.front());
    return f.ascender / f.unitsPerEm;
}

float FontEngine::LineHeightRatio(bool bold) {
    const auto& chain = Chain(bold);
    if (chain.empty()) return 1.164f;
    const FontFace& f = face(chain.front());
    return f.lineHeight / f.unitsPerEm;
}

const GlyphBitmap& FontEngine::Glyph(int faceId, uint32_t glyph, int pixelSize, bool italic) {
    const int raster = std::clamp(pixelSize, 1, kMaxRaster);
    // Face in the top byte, italic in bit 55, raster size from bit 32, glyph in the low half. Face
    // 2, upright, size 16, glyph 36 gives 0x0200001000000024.
    const uint64_t key = static_cast<uint64_t>(faceId & 0xff) << 56 | static_cast<uint64_t>(italic) << 55 |
                         static_cast<uint64_t>(raster) << 32 | glyph;
    if (auto it = mGlyphs.find(key); it != mGlyphs.end()) return it->second;
    GlyphBitmap g;
    g.scale = static_cast<float>(std::max(pixelSize, 1)) / static_cast<float>(raster);
    FontFace& f = *mFaces[static_cast<size_t>(faceId)];
    FT_Face ft = f.ft;
    // Emboldening and shearing need an outline, so embedded bitmaps are not loaded.
    if (FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(raster)) == 0 &&
        FT_Load_Glyph(ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
        if (ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            // Outline units are 1/64 pixel, so the strength is 1/24 of the size: at 48 pixels it
            // is 128 units, or 2 pixels.
            if (f.syntheticBold) FT_Outline_Embolden(&ft->glyph->outline, raster * 64 / 24);
            if (italic) {
                // In 16.16 fixed point 0x3400 is about 0.203, so a point 100 units up moves 20 to
                // the right and the baseline stays put.
                FT_Matrix shear{0x10000, 0x3400, 0, 0x10000};  // about 11.5 degrees
                FT_Outline_Transform(&ft->glyph->outline, &shear);
            }
        }
        if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bm = ft->glyph->bitmap;
            g.left = static_cast<float>(ft->glyph->bitmap_left);
            g.top = static_cast<float>(ft->glyph->bitmap_top);
            if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                AtlasRect r;
                if (!mAtlas->Add(static_cast<int>(bm.width), static_cast<int>(bm.rows), bm.buffer, bm.pitch, r)) {
                    // Full at the largest size: start over (every text lays out again).
                    ResetCache();
                    // The rendered bitmap still sits in the face's glyph slot, so it is packed
                    // again without rendering.
                    mAtlas->Add(static_cast<int>(bm.width), static_cast<int>(bm.rows), bm.buffer, bm.pitch, r);
                }
                g.inAtlas = true;
                g.rect = r;
            }
        }
    }
    // Inserted after any reset above, so the entry survives it. A glyph that failed to load is
    // stored too, as an empty one, and not retried.
    return mGlyphs.emplace(key, g).first->second;
}

const GlyphBitmap& FontEngine::Box(int pixelSize) {
    const int raster = std::clamp(pixelSize, 1, kMaxRaster);
    const uint64_t key = 0xffull << 56 | static_cast<uint64_t>(raster) << 32;
    if (auto it = mGlyphs.find(key); it != mGlyphs.end()) return it->second;
    // The minimums leave a hole in the smallest box. Size 32 gives 16 by 22 pixels with a 2 pixel
    // border.
    const int w = std::max(3, raster / 2), h = std::max(4, raster * 7 / 10), t = std::max(1, raster / 16);
    std::vector<uint8_t> bm(static_cast<size_t>(w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < t || y < t || x >= w - t || y >= h - t) bm[static_cast<size_t>(y * w + x)] = 255;
    GlyphBitmap g;
    g.scale = static_cast<float>(std::max(pixelSize, 1)) / static_cast<float>(raster);
    g.left = std::max(1.f, raster * 0.05f);
    g.top = static_cast<float>(h);
    if (!mAtlas->Add(w, h, bm.data(), w, g.rect)) {
        ResetCache();
        mAtlas->Add(w, h, bm.data(), w, g.rect);
    }
    g.inAtlas = true;
    return mGlyphs.emplace(key, g).first->second;
}

}  // namespace Engine
