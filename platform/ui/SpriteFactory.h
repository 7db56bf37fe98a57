#pragma once
// Sprites made at run time from a texture (the caller owns the result; it refers to the texture weakly).
#include <memory>
#include <string>

#include "platform/package/PackageAssets.h"

namespace Engine {

class SpriteFactory {
public:
    // `rect` in texture pixels, `pivot` as a fraction of it. A rect outside the texture gives null.
    static std::unique_ptr<Sprite> Create(Texture2D* texture, Rect rect, Vector2 pivot = {0.5f, 0.5f});
    // The whole texture, pivot at the centre, named after the texture.
    static std::unique_ptr<Sprite> Create(Texture2D* texture);
};

}  // namespace Engine
