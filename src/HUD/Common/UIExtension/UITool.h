#pragma once
// UI helpers for scripts: world bounds of a rect subtree, the landscape orientation rule, rect gizmos, tablet test.
#include "platform/core/Math.h"

namespace Engine {
class Transform;
}

class UITool {
public:
    // The world box around the rects of root and its subtree; the empty box (infinite extents) when none counts.
    static Engine::Bounds CalculateChildrenBounds(Engine::Transform* root, bool consideInactive);
    // Extends `bounds` by tran's subtree: children first, then tran's four world corners.
    static void GetRectBounds(Engine::Transform* tran, Engine::Bounds& bounds, bool consideInactive);
    static void ResetOrientation();
    static void DrawRect(Engine::Vector3 a, Engine::Vector3 b, Engine::Vector3 c, Engine::Vector3 d);
    static void DebugDrawRect(Engine::Vector3 a, Engine::Vector3 b, Engine::Vector3 c, Engine::Vector3 d);
    static void DrawBounds(const Engine::Bounds& bounds);
    // Screen diagonal in inches at least 7 (a density of 0 counts as a tablet).
    static bool IsPad();
};
