/*
 * Puts the texture of the key's localized sprite into one texture property of a renderer's
 * material.
 */
#include "BaseFrame/Localization/LocalizeMat.h"

#include "BaseFrame/Localization/Localization.h"

namespace Tarvik {

void LocalizeMat::Refresh(const Language&) {
    Engine::Renderer* renderer = _renderer.get();
    if (!renderer || ShaderKey.empty()) return;
    Engine::Material* shared = renderer->sharedMaterial();
    if (!shared || !shared->HasProperty(ShaderKey)) return;
    Engine::Sprite* sprite = Localization::Get().GetSprite(Key);
    // A missing sprite sets null, so the previous language's texture does not linger.
    renderer->material()->SetTexture(ShaderKey, sprite ? sprite->texture() : nullptr);
}

}  // namespace Tarvik
