#pragma once
// A colour gradient: colour keys (colour and alpha) at times 0..1, blended linearly between neighbours.
#include <vector>

#include "platform/core/Math.h"

namespace Engine {

struct GradientColorKey {
    Color color;
    float time = 0;
    constexpr bool operator==(const GradientColorKey&) const = default;
};

class Gradient {
public:
    // Keys in time order (sorted on set; equal times keep their order).
    const std::vector<GradientColorKey>& colorKeys() const { return mKeys; }
    void SetColorKeys(std::vector<GradientColorKey> keys);
    // The colour at `time` (clamped to 0..1); clear without keys.
    Color Evaluate(float time) const;

private:
    std::vector<GradientColorKey> mKeys;
};

}  // namespace Engine
