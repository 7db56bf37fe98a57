/*
 * Keeps a list of keys ordered by time and finds a value by blending the two keys around the
 * requested time. The constructor and AddKey both maintain the order that the binary search in
 * Evaluate depends on.
 */
#include "platform/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace Engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : mKeys(std::move(keys)) {
    // Stable, so keys that share a time stay in the order given, just as AddKey puts a new key
    // after its equals.
    std::stable_sort(mKeys.begin(), mKeys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

int AnimationCurve::AddKey(Keyframe k) {
    auto it = std::upper_bound(mKeys.begin(), mKeys.end(), k.time,
                               [](float t, const Keyframe& e) { return t < e.time; });
    return static_cast<int>(mKeys.insert(it, k) - mKeys.begin());
}

float AnimationCurve::Evaluate(float time) const {
    if (mKeys.empty()) return 0;
    // The negated test also sends a NaN time here. Past these two checks the search below can hit
    // neither the first key nor the end, so both hi and hi - 1 are valid.
    if (!(time > mKeys.front().time)) return mKeys.front().value;
    if (time >= mKeys.back().time) return mKeys.back().value;
    auto hi = std::upper_bound(mKeys.begin(), mKeys.end(), time,
                               [](float t, const Keyframe& e) { return t < e.time; });
    const Keyframe& b = *hi;
    const Keyframe& a = *(hi - 1);
    const float dt = b.time - a.time;
    if (!(dt > 0)) return b.value;
    // Stepped keys (infinite tangents) hold the earlier value.
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
    // u runs from 0 to 1 across the segment, while tangents are per unit of time, hence their
    // factor dt. With flat keys (0, 0) and (2, 10), time 1 gives u = 0.5, h00 = h01 = 0.5 and the
    // value 5.
    const float u = (time - a.time) / dt;
    const float u2 = u * u, u3 = u2 * u;
    const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace Engine
