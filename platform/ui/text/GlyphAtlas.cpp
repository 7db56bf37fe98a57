/*
 * Packs bitmaps left to right on shelves, opening a new shelf below the tallest entry when a row
 * runs out and doubling the texture when the height runs out. The cursor and the shelf's top and
 * height are the whole packing state. Growth leaves them alone because pixel places stay, while a
 * reset clears them.
 */
#include "platform/ui/text/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

namespace Engine {

namespace {
constexpr int kPad = 1;  // empty pixels around each glyph so filtering never reads a neighbour
}

GlyphAtlas::GlyphAtlas(int initialSize, int maxSize) : mMaxSize(maxSize) {
    mTexture = std::make_unique<Texture2D>("Glyph Atlas", initialSize, initialSize, TextureFormat::R8);
}

void GlyphAtlas::Reset() {
    mTexture->Reinitialize(mTexture->width(), mTexture->height());
    mShelfY = mShelfHeight = mCursorX = 0;
    ++mGeneration;
    ++mResets;
}

bool GlyphAtlas::Grow() {
    const int w = mTexture->width(), h = mTexture->height();
    if (w * 2 > mMaxSize) return false;
    const std::vector<uint8_t> old = mTexture->pixels();
    mTexture->Reinitialize(w * 2, h * 2);
    auto& bigger = mTexture->mutablePixels();
    // The row stride doubles, so row y moves from offset y * w to y * 2w and rows are copied
    // singly.
    for (int y = 0; y < h; ++y)
        std::memcpy(&bigger[static_cast<size_t>(y) * static_cast<size_t>(w) * 2], &old[static_cast<size_t>(y * w)],
                    static_cast<size_t>(w));
    ++mGeneration;
    return true;
}

bool GlyphAtlas::Add(int w, int h, const uint8_t* bitmap, int pitch, AtlasRect& out) {
    if (w < 0 || h < 0) return false;
    // Each miss doubles the texture and tests again, until the bitmap fits or Grow refuses.
    for (;;) {
        const int W = mTexture->width(), H = mTexture->height();
        if (mCursorX + w + kPad > W) {  // next shelf
            mShelfY += mShelfHeight;
            mShelfHeight = 0;
            mCursorX = 0;
        }
        if (w + kPad <= W && mShelfY + h + kPad <= H) break;
        if (!Grow()) return false;
        // The current shelf may now extend: go back to it when the grown width has room.
    }
    out = {mCursorX + kPad, mShelfY + kPad, w, h};
    auto& px = mTexture->mutablePixels();
    const int W = mTexture->width();
    for (int y = 0; y < h; ++y)
        std::memcpy(&px[static_cast<size_t>((out.y + y) * W + out.x)], bitmap + static_cast<ptrdiff_t>(y) * pitch,
                    static_cast<size_t>(w));
    mCursorX += w + kPad;
    mShelfHeight = std::max(mShelfHeight, h + kPad);
    mTexture->Apply();
    return true;
}

Rect GlyphAtlas::UV(const AtlasRect& r) const {
    // Rows count down but v counts up, so v comes from the rect's lower edge: y 1 and height 15 in
    // a 256 texture give 1 - 16/256 = 0.9375.
    const float W = static_cast<float>(mTexture->width()), H = static_cast<float>(mTexture->height());
    return {static_cast<float>(r.x) / W, 1.f - static_cast<float>(r.y + r.height) / H, static_cast<float>(r.width) / W,
            static_cast<float>(r.height) / H};
}

}  // namespace Engine
