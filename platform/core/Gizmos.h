#pragma once
// Lines drawn for the developer: gizmo lines (this frame, the current gizmo colour) and debug lines (shown for a
// duration). Nothing renders them in a player run; the editor view and tests read them.
#include <vector>

#include "platform/core/Math.h"

namespace Engine {

struct DebugLine {
    Vector3 from, to;
    Color color;
    float until = 0;  // unscaled time it stays until (gizmo lines: the frame they were drawn in)
};

class Gizmos {
public:
    static Color color();
    static void SetColor(Color c);
    static void DrawLine(Vector3 from, Vector3 to);
    // Debug lines: `duration` seconds of unscaled time (0: this frame).
    static void DrawDebugLine(Vector3 from, Vector3 to, Color c, float duration);
    // The lines still shown, gizmo lines first.
    static std::vector<DebugLine> Lines();
    static void Clear();
};

}  // namespace Engine
