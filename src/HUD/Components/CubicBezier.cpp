/*
 * Stores a path as one flat list of points and evaluates it by segment. Neighbouring segments
 * share a point, so a path of n segments has 3n + 1 points: 4 for one, 7 for two. Sample picks the
 * segment and blends its four points, and CacluatePathPoints calls it at even steps of t. Failures
 * are reported through negative infinity or an empty optional, not exceptions.
 */
#include "CubicBezier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Debug.h"

using Engine::Vector3;

namespace {

Vector3 NegativeInfinity() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {-inf, -inf, -inf};
}

}  // namespace

CubicBezier::CubicBezier(Vector3 startPoint) { mControlPoints.push_back(startPoint); }

void CubicBezier::Clear(Vector3 startPoint) {
    mControlPoints.clear();
    mControlPoints.push_back(startPoint);
}

// p2 ends this segment and is also the start of the next one, which is why a segment adds three
// points and not four.
void CubicBezier::AddContolPoints(Vector3 p0, Vector3 p1, Vector3 p2) {
    mControlPoints.push_back(p0);
    mControlPoints.push_back(p1);
    mControlPoints.push_back(p2);
}

Vector3 CubicBezier::GetPoint(int index) const {
    if (index < 0 || index >= GetPointCount()) return NegativeInfinity();
    return mControlPoints[index];
}

bool CubicBezier::IsValid() const {
    const int n = GetPointCount();
    // 7 points pass, as 6 divides by 3; 5 points fail, as 4 leaves 1. A lone start point fails the
    // first test.
    return n > 1 && (n - 1) % 3 == 0;
}

Vector3 CubicBezier::Sample(float t) const {
    if (!IsValid()) {
        Engine::Debug::LogError("路径无效");
        return NegativeInfinity();
    }
    // NaN has to be replaced before the clamp, which would let it through to the integer
    // conversion below, where the result is undefined.
    t = std::clamp(std::isnan(t) ? 0.f : t, 0.f, 1.f);
    if (std::fabs(t - 1) < 0.0001f) t = 0.9999f;
    const int n = (GetPointCount() - 1) / 3;
    // Keeping k at n - 1 or less keeps index 3k + 3 inside the list. With 7 points and t = 0.75, n
    // is 2, t * n is 1.5, k is 1 and u is 0.5, the middle of the second segment.
    const int k = std::min(n - 1, static_cast<int>(std::floor(t * n)));
    const float u = std::clamp((t - static_cast<float>(k) / n) * n, 0.f, 1.f);
    const Vector3& p0 = mControlPoints[3 * k];
    const Vector3& p1 = mControlPoints[3 * k + 1];
    const Vector3& p2 = mControlPoints[3 * k + 2];
    const Vector3& p3 = mControlPoints[3 * k + 3];
    const float v = 1 - u;
    // The four weights add up to 1; at u = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    return p0 * (v * v * v) + p1 * (3 * v * v * u) + p2 * (3 * v * u * u) + p3 * (u * u * u);
}

std::optional<std::vector<Vector3>> CubicBezier::CacluatePathPoints(int count) const {
    if (count <= 0 || !IsValid()) {
        Engine::Debug::LogError("path参数错误");
        return std::nullopt;
    }
    std::vector<Vector3> points;
    points.reserve(count + 1);
    // For count 4 this samples 0, 0.25, 0.5 and 0.75, and the line after adds the end. The steps
    // are even in t, not in distance along the curve.
    for (int i = 0; i < count; ++i) points.push_back(Sample(static_cast<float>(i) / count));
    points.push_back(Sample(1));
    return points;
}
