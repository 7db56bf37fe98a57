/*
 * Turns a screen size into a canvas scale factor from the width and height ratios to the reference
 * resolution.
 */
#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace Engine {

float CanvasScaler::ScaleFor(int width, int height) const {
    if (mScaleMode != ScaleMode::ScaleWithScreenSize || mReference.x <= 0 || mReference.y <= 0) return mScaleFactor;
    const float sw = static_cast<float>(width) / mReference.x, sh = static_cast<float>(height) / mReference.y;
    switch (mMatchMode) {
        case ScreenMatchMode::Expand: return std::min(sw, sh);
        case ScreenMatchMode::Shrink: return std::max(sw, sh);
        default: {
            const float m = Mathf::Clamp01(mMatch);
            // 1600x600 against 800x600 gives ratios 2 and 1; a match of 0.5 averages their logs,
            // giving about 1.41.
            return std::pow(2.f, std::log2(sw) * (1 - m) + std::log2(sh) * m);
        }
    }
}

}  // namespace Engine
