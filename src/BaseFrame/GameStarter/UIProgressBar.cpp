/*
 * Forwards progress and text to a slider and a label, either of which may be unset; Awake zeroes
 * the slider without touching mProgress.
 */
#include "BaseFrame/GameStarter/UIProgressBar.h"

#include <algorithm>

namespace Tarvik {

void UIProgressBar::Awake() {
    if (progSlider) progSlider->SetValue(0);
}

void UIProgressBar::SetProgress(float value) {
    mProgress = std::clamp(value, 0.f, 1.f);
    if (progSlider) progSlider->SetValue(mProgress);
}

void UIProgressBar::SetText(const std::string& text) {
    if (mLabel) mLabel->SetText(text);
}

}  // namespace Tarvik
