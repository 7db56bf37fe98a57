#pragma once
// The glyph atlas: one R8 texture that glyph bitmaps are packed into, row shelves from the top. When full it
// doubles in both directions (up to a limit), keeping every glyph at its pixel place; texture coordinates of
// glyphs change then, so meshes made before the growth are stale (see generation()).
#include <cstdint>
#include <memory>

#include "platform/package/PackageAssets.h"

namespace Engine {

struct AtlasRect {
    int x = 0, y = 0, width = 0, height = 0;  // pixels, y from the top row
};

class GlyphAtlas {
public:
    explicit GlyphAtlas(int initialSize = 256, int maxSize = 4096);
    Texture2D* texture() const { return mTexture.get(); }
    // Copies a `w`×`h` coverage bitmap (rows top to bottom, `pitch` bytes apart) into free space. False when it
    // cannot fit even at the largest size.
    bool Add(int w, int h, const uint8_t* bitmap, int pitch, AtlasRect& out);
    // Texture coordinates of a rect (v from the bottom of the texture).
    Rect UV(const AtlasRect& r) const;
    // Changes whenever earlier texture coordinates stop being valid (growth or reset).
    uint32_t generation() const { return mGeneration; }
    // Changes when the atlas was emptied (pixel places of earlier glyphs are gone).
    uint32_t resets() const { return mResets; }
    // Empties the atlas at its current size.
    void Reset();

private:
    bool Grow();
    std::unique_ptr<Texture2D> mTexture;
    int mMaxSize;
    int mShelfY = 0, mShelfHeight = 0, mCursorX = 0;
    uint32_t mGeneration = 1;
    uint32_t mResets = 0;
};

}  // namespace Engine
