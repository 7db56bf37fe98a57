#pragma once
// A scrollbar: the scroll position from 0 to 1 (for a vertical bar, 1 is the top).
#include <algorithm>
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/PersistentEvent.h"

namespace Engine {

class Scrollbar : public MonoBehaviour {
public:
    enum class Direction : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    float value() const { return mValue; }
    // Clamped to 0..1; raises onValueChanged when it changes.
    void SetValue(float v) {
        v = std::clamp(v, 0.f, 1.f);
        if (v == mValue) return;
        mValue = v;
        onValueChanged.Invoke(v);
    }
    float size() const { return mSize; }
    void SetSize(float v) { mSize = std::clamp(v, 0.f, 1.f); }
    Direction direction() const { return mDirection; }
    void SetDirection(Direction d) { mDirection = d; }

    PersistentEvent<float> onValueChanged;

private:
    friend void RegisterUITypes();
    float mValue = 0;
    float mSize = 0.2f;
    Direction mDirection = Direction::BottomToTop;
};

}  // namespace Engine
