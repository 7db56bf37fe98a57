/*
 * Builds sprites over a live texture, refusing a rect that is empty or reaches outside it.
 */
#include "platform/ui/SpriteFactory.h"

namespace Engine {

std::unique_ptr<Sprite> SpriteFactory::Create(Texture2D* texture, Rect rect, Vector2 pivot) {
    if (!IsAlive(texture)) return nullptr;
    // Touching the edge is allowed: on a texture 64 wide, x 32 with width 32 passes and width 33
    // gives null.
    if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
        rect.x + rect.width > static_cast<float>(texture->width()) ||
        rect.y + rect.height > static_cast<float>(texture->height()))
        return nullptr;
    return std::make_unique<Sprite>(texture->name(), texture, rect, pivot);
}

std::unique_ptr<Sprite> SpriteFactory::Create(Texture2D* texture) {
    // Needed before width() and height() are read for the full rect.
    if (!IsAlive(texture)) return nullptr;
    return Create(texture, Rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())});
}

}  // namespace Engine
