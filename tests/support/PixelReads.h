#pragma once
// Reading pixels back in tests.
#include <vector>

#include "platform/package/PackageAssets.h"
#include "platform/render/RenderTexture.h"

namespace TestSupport {

// Pixel bytes (r, g, b, a) of `rt` (null: the screen), (x, y) from the bottom-left; the active target is kept.
inline std::vector<int> ReadPixel(int x, int y, Engine::RenderTexture* rt = nullptr) {
    Engine::RenderTexture* previous = Engine::RenderTexture::active();
    Engine::RenderTexture::SetActive(rt);
    Engine::Texture2D t("px", 1, 1, Engine::TextureFormat::RGBA32);
    t.ReadPixels(Engine::Rect(static_cast<float>(x), static_cast<float>(y), 1, 1), 0, 0);
    Engine::RenderTexture::SetActive(previous);
    const auto& p = t.pixels();
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace TestSupport
