#pragma once
// The UI slider: a value between a minimum and a maximum shown by a fill rect along a direction.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/PersistentEvent.h"
#include "platform/core/Transform.h"

namespace Engine {

class Image;

class Slider : public MonoBehaviour {
public:
    enum class Direction : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    RectTransform* fillRect() const { return mFillRect.get(); }
    void SetFillRect(RectTransform* r);
    RectTransform* handleRect() const { return mHandleRect.get(); }
    void SetHandleRect(RectTransform* r) { mHandleRect = Ref<RectTransform>(r); }
    // The image on the fill rect, if any.
    Image* fillImage() const;

    Direction direction() const { return mDirection; }
    void SetDirection(Direction d);
    float minValue() const { return mMinValue; }
    void SetMinValue(float v);
    float maxValue() const { return mMaxValue; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return mWholeNumbers; }
    void SetWholeNumbers(bool v);

    float value() const;
    // Clamped to the range (rounded for whole numbers); raises onValueChanged when it changes.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float v);

    PersistentEvent<float> onValueChanged;

    void Awake() override { UpdateVisuals(); }

private:
    friend void RegisterUITypes();
    void Set(float v, bool notify);
    float ClampValue(float v) const;
    // A filled fill image shows the normalized value as its fill amount; otherwise the fill rect's anchors do.
    void UpdateVisuals();

    Ref<RectTransform> mFillRect;
    Ref<RectTransform> mHandleRect;
    Direction mDirection = Direction::LeftToRight;
    float mMinValue = 0;
    float mMaxValue = 1;
    bool mWholeNumbers = false;
    float mValue = 0;
};

}  // namespace Engine
