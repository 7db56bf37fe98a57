/*
 * Shows the key's localized sprite on an image.
 */
#include "BaseFrame/Localization/LocalizeSprite.h"

#include "BaseFrame/Localization/Localization.h"

namespace Tarvik {

void LocalizeSprite::Refresh(const Language&) {
    Engine::Image* image = _image.get();
    if (!image) return;
    image->SetSprite(Localization::Get().GetSprite(Key));
    // Must follow SetSprite, since the native size comes from the current sprite.
    image->SetNativeSize();
}

}  // namespace Tarvik
