/*
 * Declares a layout controller that resizes its own RectTransform, each axis with its own fit
 * mode, and remembers the resulting size so that changes by others can be noticed.
 */
#pragma once
// Sizes its own rect to the minimum or preferred size of its layout elements, per axis.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/ILayoutElement.h"

namespace Engine {

class ContentSizeFitter : public MonoBehaviour, public ILayoutController {
public:
    enum class FitMode : int32_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    ~ContentSizeFitter() override;

    FitMode horizontalFit() const { return mHorizontalFit; }
    void SetHorizontalFit(FitMode m);
    FitMode verticalFit() const { return mVerticalFit; }
    void SetVerticalFit(FitMode m);

    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }
    bool NeedsLayout() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend void RegisterUITypes();
    void Fit(int axis);
    void SetDirty();
    FitMode mHorizontalFit = FitMode::Unconstrained;
    FitMode mVerticalFit = FitMode::Unconstrained;
    // Width and height after the last Fit; -1 before it, so a constrained axis with a non-negative
    // size reports NeedsLayout at first.
    Vector2 mFitted{-1, -1};
};

}  // namespace Engine
