/*
 * Stores colour keys clamped and sorted by time, which lets Evaluate stop at the first key at or
 * after the requested time.
 */
#include "platform/core/Gradient.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void Gradient::SetColorKeys(std::vector<GradientColorKey> keys) {
    // NaN would pass through Clamp01 and break the ordering the sort needs.
    for (GradientColorKey& k : keys) k.time = std::isfinite(k.time) ? Mathf::Clamp01(k.time) : 0.f;
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    mKeys = std::move(keys);
}

Color Gradient::Evaluate(float time) const {
    if (mKeys.empty()) return Color::clear();
    const float t = std::isfinite(time) ? Mathf::Clamp01(time) : 0.f;
    if (t <= mKeys.front().time) return mKeys.front().color;
    for (size_t i = 1; i < mKeys.size(); ++i) {
        const GradientColorKey& a = mKeys[i - 1];
        const GradientColorKey& b = mKeys[i];
        if (t <= b.time) {
            const float span = b.time - a.time;
            // With keys at 0.2 and 0.6, t = 0.3 gives 0.1 / 0.4 = 0.25 of the way.
            return span > 0 ? Color::Lerp(a.color, b.color, (t - a.time) / span) : b.color;
        }
    }
    return mKeys.back().color;
}

}  // namespace Engine
