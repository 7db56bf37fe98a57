/*
 * Maps progress from 0 to 1 onto easing curves chosen by an Ease value or by name. The raw
 * formulas sit in kTable, and Pinned wraps each one to fix its ends. Callers of GetEaseFunction
 * and Evaluate get the wrapped versions from kPinned. An Ease value is the index into both tables,
 * so their order has to follow the enum.
 */
#include "platform/anim/Ease.h"

#include <cmath>
#include <numbers>
#include <array>
#include <utility>

namespace Engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;

// Four pieces of one parabola, each shifted to its own low point. They meet at height 1: at t = 1
// / d the first gives n / (d * d) = 1, and the second gives 0.25 + 0.75 = 1.
float OutBounceRaw(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// A sine wave whose height grows towards t = 1. The quarter-period shift s puts a peak at the end:
// with u = 0 the result is -sin(-pi / 2) = 1.
float ElasticIn(float t, float period) {
    const float s = period / 4;
    const float u = t - 1;
    return -std::pow(2.f, 10 * u) * std::sin((u - s) * (2 * kPi) / period);
}

float Linear(float t) { return EaseInline::Linear(t); }
// Dips below 0 before rising, about -0.088 at t = 0.5, so users of the Back and Elastic curves
// must accept values outside 0 to 1.
float InBack(float t) { return t * t * ((kBack + 1) * t - kBack); }
float OutBack(float t) {
    const float u = t - 1;
    return u * u * ((kBack + 1) * u + kBack) + 1;
}
float InOutBack(float t) {
    if (t < 0.5f) {
        const float u = 2 * t;
        return 0.5f * (u * u * ((kBackInOut + 1) * u - kBackInOut));
    }
    const float u = 2 * t - 2;
    return 0.5f * (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2);
}
float InBounce(float t) { return 1 - OutBounceRaw(1 - t); }
float OutBounce(float t) { return OutBounceRaw(t); }
// Each half runs a full bounce at half height: t = 0.25 gives half of InBounce(0.5), about 0.117.
float InOutBounce(float t) { return t < 0.5f ? InBounce(2 * t) * 0.5f : OutBounceRaw(2 * t - 1) * 0.5f + 0.5f; }
// Past t = 1 the root would be of a negative number; Pinned only passes values between 0 and 1.
float InCirc(float t) { return 1 - std::sqrt(1 - t * t); }
float OutCirc(float t) {
    const float u = t - 1;
    return std::sqrt(1 - u * u);
}
float InOutCirc(float t) {
    if (t < 0.5f) return 0.5f * (1 - std::sqrt(1 - 4 * t * t));
    const float u = 2 * t - 2;
    return 0.5f * (std::sqrt(1 - u * u) + 1);
}
float InCubic(float t) { return t * t * t; }
float OutCubic(float t) {
    const float u = t - 1;
    return u * u * u + 1;
}
float InOutCubic(float t) {
    if (t < 0.5f) return 4 * t * t * t;
    // Runs from -1 to 0 over the second half; t = 0.75 gives u = -0.5 and the result 0.9375. Both
    // halves give 0.5 at the middle.
    const float u = 2 * t - 2;
    return 0.5f * u * u * u + 1;
}
float InElastic(float t) { return ElasticIn(t, 0.3f); }
float OutElastic(float t) {
    constexpr float p = 0.3f;
    return std::pow(2.f, -10 * t) * std::sin((t - p / 4) * (2 * kPi) / p) + 1;
}
float InOutElastic(float t) {
    constexpr float p = 0.45f;
    const float s = p / 4;
    const float u = 2 * t - 1;
    if (u < 0) return -0.5f * std::pow(2.f, 10 * u) * std::sin((u - s) * (2 * kPi) / p);
    // At u = 0 both branches give 0.5, so the swing crosses the middle without a jump.
    return 0.5f * std::pow(2.f, -10 * u) * std::sin((u - s) * (2 * kPi) / p) + 1;
}
// Gives about 0.001 at t = 0, not 0, and OutExpo misses 1 by as much; the exact ends come from
// Pinned.
float InExpo(float t) { return std::pow(2.f, 10 * (t - 1)); }
float OutExpo(float t) { return 1 - std::pow(2.f, -10 * t); }
float InOutExpo(float t) {
    if (t < 0.5f) return 0.5f * std::pow(2.f, 20 * t - 10);
    return 1 - 0.5f * std::pow(2.f, -20 * t + 10);
}
float InQuad(float t) { return EaseInline::InQuad(t); }
float OutQuad(float t) { return EaseInline::OutQuad(t); }
float InOutQuad(float t) { return EaseInline::InOutQuad(t); }
float InQuart(float t) { return t * t * t * t; }
float OutQuart(float t) {
    const float u = t - 1;
    return 1 - u * u * u * u;
}
float InOutQuart(float t) {
    if (t < 0.5f) return 8 * t * t * t * t;
    // Here u runs from -0.5 to 0, hence the factor 8: at the middle 8 * 0.0625 = 0.5.
    const float u = t - 1;
    return 1 - 8 * u * u * u * u;
}
float InQuint(float t) { return t * t * t * t * t; }
float OutQuint(float t) {
    const float u = t - 1;
    return u * u * u * u * u + 1;
}
float InOutQuint(float t) {
    if (t < 0.5f) return 16 * t * t * t * t * t;
    const float u = 2 * t - 2;
    return 0.5f * u * u * u * u * u + 1;
}
float InSine(float t) { return 1 - std::cos(t * kPi / 2); }
float OutSine(float t) { return std::sin(t * kPi / 2); }
float InOutSine(float t) { return -0.5f * (std::cos(kPi * t) - 1); }

struct Entry {
    const char* name;
    EaseFunction raw;
};

// A row's position is its Ease value, so a misplaced row changes both the curve and the name. Too
// few rows would still compile and leave null entries at the end.
constexpr Entry kTable[kEaseCount] = {
    {"Linear", Linear},         {"InBack", InBack},         {"InBounce", InBounce},       {"InCirc", InCirc},
    {"InCubic", InCubic},       {"InElastic", InElastic},   {"InExpo", InExpo},           {"InQuad", InQuad},
    {"InQuart", InQuart},       {"InQuint", InQuint},       {"InSine", InSine},           {"OutBack", OutBack},
    {"OutBounce", OutBounce},   {"OutCirc", OutCirc},       {"OutCubic", OutCubic},       {"OutElastic", OutElastic},
    {"OutExpo", OutExpo},       {"OutQuad", OutQuad},       {"OutQuart", OutQuart},       {"OutQuint", OutQuint},
    {"OutSine", OutSine},       {"InOutBack", InOutBack},   {"InOutBounce", InOutBounce}, {"InOutCirc", InOutCirc},
    {"InOutCubic", InOutCubic}, {"InOutElastic", InOutElastic}, {"InOutExpo", InOutExpo}, {"InOutQuad", InOutQuad},
    {"InOutQuart", InOutQuart}, {"InOutQuint", InOutQuint}, {"InOutSine", InOutSine},
};

// The ends are pinned so that no curve's rounding leaves a tween short of its end value.
template <int I>
float Pinned(float t) {
    // Written as a negation so that NaN also gives 0.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    return kTable[I].raw(t);
}

// Makes one Pinned function per table row. As the row is a template argument, each is a plain
// function pointer that carries no data.
template <int... I>
constexpr auto MakePinned(std::integer_sequence<int, I...>) {
    return std::array<EaseFunction, sizeof...(I)>{&Pinned<I>...};
}

const auto kPinned = MakePinned(std::make_integer_sequence<int, kEaseCount>{});

int Index(Ease e) {
    const int i = static_cast<int>(e);
    // A value outside the enum falls back to row 0, Linear, so the tables are never read out of
    // bounds.
    return (i >= 0 && i < kEaseCount) ? i : 0;
}

}  // namespace

EaseFunction GetEaseFunction(Ease e) { return kPinned[Index(e)]; }
float Evaluate(Ease e, float t) { return kPinned[Index(e)](t); }
const char* EaseName(Ease e) { return kTable[Index(e)].name; }

// The match is exact, including case; on failure `out` keeps its earlier value.
bool ParseEase(std::string_view name, Ease& out) {
    for (int i = 0; i < kEaseCount; ++i) {
        if (name == kTable[i].name) {
            out = static_cast<Ease>(i);
            return true;
        }
    }
    return false;
}

}  // namespace Engine
