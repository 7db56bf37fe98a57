#pragma once
// Pixels from the screen or from one extra rendering of a camera into new textures; scaling and JPEG
// encoding. Textures it makes belong to it until destroyed (Object::Destroy), or until the next capture after.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/package/PackageAssets.h"

namespace Engine {
class Camera;
}

namespace Tarvik {

class ImageCapturer {
public:
    // The rect (whole pixels, from the bottom-left) of the active render target. Outside the target: transparent
    // black and an error.
    static Engine::Texture2D* GetTex2DByRect(Engine::Rect rect, Engine::TextureFormat textureFormat);
    // The rect of one extra rendering of `cam` (culling mask `layer` when given). Every camera setting changed
    // is restored, the enabled flag included, also on failure.
    static Engine::Texture2D* GetTex2DByCam(Engine::Camera* cam, Engine::Rect rect, std::optional<int> layer,
                                            Engine::TextureFormat textureFormat);
    // `rawTex2D` itself when `bet` is 1; otherwise a filtered copy of size × bet (truncated). Null and an error
    // for a factor ≤ 0 or a zero-sized result.
    static Engine::Texture2D* GetTex2DScaled(Engine::Texture2D* rawTex2D, float bet);
    // JPEG of GetTex2DScaled(rawTex2D, bet); quality clamped to 1..100. Empty on failure.
    static std::vector<uint8_t> GetJPGByTex2D(Engine::Texture2D* rawTex2D, int quality, float bet);
};

}  // namespace Tarvik
