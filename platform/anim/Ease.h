#pragma once
// The standard easing set, by number and by name. Every curve maps 0 to 0 and 1 to 1 exactly.
#include <string_view>

namespace Engine {

enum class Ease : int {
    Linear = 0, InBack = 1, InBounce = 2, InCirc = 3, InCubic = 4, InElastic = 5, InExpo = 6, InQuad = 7,
    InQuart = 8, InQuint = 9, InSine = 10, OutBack = 11, OutBounce = 12, OutCirc = 13, OutCubic = 14,
    OutElastic = 15, OutExpo = 16, OutQuad = 17, OutQuart = 18, OutQuint = 19, OutSine = 20, InOutBack = 21,
    InOutBounce = 22, InOutCirc = 23, InOutCubic = 24, InOutElastic = 25, InOutExpo = 26, InOutQuad = 27,
    InOutQuart = 28, InOutQuint = 29, InOutSine = 30,
};
constexpr int kEaseCount = 31;

using EaseFunction = float (*)(float);

// The curve of `e` (Linear for a number outside the table). Inputs are clamped to 0 .. 1.
EaseFunction GetEaseFunction(Ease e);
float Evaluate(Ease e, float t);
const char* EaseName(Ease e);
// Exact names ("OutQuad"); false for an unknown name.
bool ParseEase(std::string_view name, Ease& out);

// Linear and the quadratic curves inline, for hot loops: the same values as their functions (made from these).
namespace EaseInline {
constexpr float Linear(float t) { return t; }
constexpr float InQuad(float t) { return t * t; }
constexpr float OutQuad(float t) { return -t * (t - 2); }
constexpr float InOutQuad(float t) { return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t; }
// The ends pinned, as every curve's are.
template <float (*Raw)(float)>
constexpr float Pinned(float t) {
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    return Raw(t);
}
}  // namespace EaseInline

}  // namespace Engine
