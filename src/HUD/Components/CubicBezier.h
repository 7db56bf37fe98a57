#pragma once
// A piecewise cubic Bezier path: the start point, then per segment two control points and its end point.
#include <optional>
#include <vector>

#include "platform/core/Math.h"

class CubicBezier {
public:
    CubicBezier() : CubicBezier(Engine::Vector3{0, 0, 0}) {}
    explicit CubicBezier(Engine::Vector3 startPoint);

    void Clear(Engine::Vector3 startPoint);
    void AddContolPoints(Engine::Vector3 p0, Engine::Vector3 p1, Engine::Vector3 p2);
    // The negative-infinity vector outside the list.
    Engine::Vector3 GetPoint(int index) const;
    int GetPointCount() const { return static_cast<int>(mControlPoints.size()); }
    // More than one point and whole segments.
    bool IsValid() const;
    // t in 0 .. 1 over the segments; 1 reads as 0.9999. An invalid path logs "路径无效" and gives -inf.
    Engine::Vector3 Sample(float t) const;
    // count + 1 points from the start to Sample(1); none (and "path参数错误") for count <= 0 or an invalid path.
    std::optional<std::vector<Engine::Vector3>> CacluatePathPoints(int count) const;

    std::vector<Engine::Vector3> mControlPoints;
};
