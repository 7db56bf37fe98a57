#pragma once
// The progress bar of the boot screens: a slider showing 0..1 and an optional label.
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Slider.h"

namespace Tarvik {

class UIProgressBar : public Engine::MonoBehaviour {
public:
    float mProgress = 1;
    Engine::Ref<Engine::Slider> progSlider;
    Engine::Ref<Engine::RichTextLabel> mLabel;

    void Awake() override;
    // Clamped to 0..1, stored and shown on the slider.
    void SetProgress(float value);
    float GetProgress() const { return mProgress; }
    void SetText(const std::string& text);
};

}  // namespace Tarvik
