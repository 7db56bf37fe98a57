/*
 * Turns a slider and its filled images to the reading direction. Awake looks for a slider and an
 * image on the same object and Refresh handles each on its own, so an object with just one of them
 * works too.
 */
#include "BaseFrame/Localization/LocalizeSlider.h"

namespace Tarvik {

void LocalizeSlider::Awake() {
    _slider = Engine::Ref<Engine::Slider>(GetComponent<Engine::Slider>());
    _image = Engine::Ref<Engine::Image>(GetComponent<Engine::Image>());
}

void LocalizeSlider::Refresh(const Language& curLan) {
    int origin = curLan.IsRtl ? static_cast<int>(Engine::Image::OriginHorizontal::Right)
                              : static_cast<int>(Engine::Image::OriginHorizontal::Left);
    if (Engine::Slider* slider = _slider.get()) {
        Engine::Image* fill = slider->fillImage();
        // The fill origin is set only on images of type Filled; the slider's direction changes
        // either way.
        if (fill && fill->type() == Engine::Image::Type::Filled) fill->SetFillOrigin(origin);
        slider->SetDirection(curLan.IsRtl ? Engine::Slider::Direction::RightToLeft
                                          : Engine::Slider::Direction::LeftToRight);
    }
    if (Engine::Image* image = _image.get(); image && image->type() == Engine::Image::Type::Filled)
        image->SetFillOrigin(origin);
}

}  // namespace Tarvik
