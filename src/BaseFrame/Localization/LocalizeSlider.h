#pragma once
#include "BaseFrame/Localization/LocalizeObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"

namespace Tarvik {

// A slider whose fill runs from the reading start: right to left or left to right.
class LocalizeSlider : public LocalizeObject {
public:
    using LocalizeObject::Refresh;
    void Awake() override;
    void Refresh(const Language& curLan) override;

private:
    Engine::Ref<Engine::Slider> _slider;
    Engine::Ref<Engine::Image> _image;
};

}  // namespace Tarvik
