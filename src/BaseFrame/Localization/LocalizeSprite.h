#pragma once
// An image that shows the localized sprite of its key at the sprite's native size.
#include "BaseFrame/Localization/LocalizeObject.h"
#include "platform/ui/Image.h"

namespace Tarvik {

class LocalizeSprite : public LocalizeKeyObject {
public:
    using LocalizeObject::Refresh;
    void Awake() override { _image = Engine::Ref<Engine::Image>(GetComponent<Engine::Image>()); }
    void Refresh(const Language& curLan) override;

private:
    Engine::Ref<Engine::Image> _image;
};

}  // namespace Tarvik
