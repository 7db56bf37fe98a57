#pragma once
// Sets its canvas's scale factor each frame: a constant factor, or from the screen size against a reference
// resolution (matching width, height or a log-space blend of both).
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

class CanvasScaler : public Behaviour {
public:
    enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
    enum class ScreenMatchMode : int32_t { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    ScaleMode uiScaleMode() const { return mScaleMode; }
    void SetUiScaleMode(ScaleMode m) { mScaleMode = m; }
    float scaleFactor() const { return mScaleFactor; }
    void SetScaleFactor(float s) { mScaleFactor = s; }
    Vector2 referenceResolution() const { return mReference; }
    void SetReferenceResolution(Vector2 r) { mReference = r; }
    ScreenMatchMode screenMatchMode() const { return mMatchMode; }
    void SetScreenMatchMode(ScreenMatchMode m) { mMatchMode = m; }
    float matchWidthOrHeight() const { return mMatch; }
    void SetMatchWidthOrHeight(float m) { mMatch = m; }

    // The scale for a screen of that size.
    float ScaleFor(int width, int height) const;

private:
    friend void RegisterUITypes();
    ScaleMode mScaleMode = ScaleMode::ConstantPixelSize;
    float mScaleFactor = 1;
    Vector2 mReference{800, 600};
    ScreenMatchMode mMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float mMatch = 0;
};

}  // namespace Engine
