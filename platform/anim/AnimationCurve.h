#pragma once
// A curve of keys (time, value, in/out tangent) evaluated as cubic Hermite segments, clamped outside its keys.
#include <vector>

namespace Engine {

struct Keyframe {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    // Flat tangents from (t0, v0) to (t1, v1).
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);

    // Keeps the keys sorted by time; returns the new key's index.
    int AddKey(Keyframe k);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }
    const std::vector<Keyframe>& keys() const { return mKeys; }
    int length() const { return static_cast<int>(mKeys.size()); }
    // 0 with no keys; the first / last value before / after the keys.
    float Evaluate(float time) const;

private:
    std::vector<Keyframe> mKeys;
};

}  // namespace Engine
