/*
 * Holds a value within a range and shows its fraction on a fill rect. Changes to the value, the
 * limits or the rounding pass through Set, which clamps, stores, redraws and then notifies; a new
 * direction or fill rect only redraws.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"

namespace Engine {

void Slider::SetFillRect(RectTransform* r) {
    mFillRect = Ref<RectTransform>(r);
    UpdateVisuals();
}

Image* Slider::fillImage() const {
    RectTransform* r = fillRect();
    return r ? r->GetComponent<Image>() : nullptr;
}

void Slider::SetDirection(Direction d) {
    mDirection = d;
    UpdateVisuals();
}

void Slider::SetMinValue(float v) {
    mMinValue = v;
    // Fits the stored value to the new limit, which can change it and raise the event: with a
    // value of 2, a minimum of 5 makes it 5.
    Set(mValue, true);
}

void Slider::SetMaxValue(float v) {
    mMaxValue = v;
    Set(mValue, true);
}

void Slider::SetWholeNumbers(bool v) {
    mWholeNumbers = v;
    Set(mValue, true);
}

float Slider::ClampValue(float v) const {
    float c = Mathf::Clamp(v, mMinValue, mMaxValue);
    return mWholeNumbers ? std::round(c) : c;
}

float Slider::value() const { return ClampValue(mValue); }

float Slider::normalizedValue() const {
    // An empty range reads as 0 instead of dividing by zero.
    if (mMaxValue == mMinValue) return 0;
    return Mathf::Clamp01((value() - mMinValue) / (mMaxValue - mMinValue));
}

void Slider::SetNormalizedValue(float v) { SetValue(mMinValue + (mMaxValue - mMinValue) * Mathf::Clamp01(v)); }

void Slider::Set(float v, bool notify) {
    float next = ClampValue(v);
    bool changed = next != mValue;
    mValue = next;
    // Redraws even when the value is unchanged, because a new limit alters the fraction. The event
    // comes last, so listeners see the stored value and the updated fill.
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(next);
}

void Slider::UpdateVisuals() {
    RectTransform* fill = fillRect();
    if (!fill) return;
    float n = normalizedValue();
    Image* img = fill->GetComponent<Image>();
    if (img && img->type() == Image::Type::Filled) {
        img->SetFillAmount(n);
        return;
    }
    // The fill spans from the starting edge: at n = 0.25, RightToLeft gives anchors 0.75 to 1 in x
    // and the full height.
    Vector2 min{0, 0}, max{1, 1};
    switch (mDirection) {
        case Direction::LeftToRight: max.x = n; break;
        case Direction::RightToLeft: min.x = 1 - n; break;
        case Direction::BottomToTop: max.y = n; break;
        case Direction::TopToBottom: min.y = 1 - n; break;
    }
    fill->SetAnchorMin(min);
    fill->SetAnchorMax(max);
}

}  // namespace Engine
