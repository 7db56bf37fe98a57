/*
 * Finds where a screen point falls on a rect's local z = 0 plane by taking the view ray into local
 * space, and projects world points the other way.
 */
#include "platform/ui/RectTransformUtility.h"

#include <cmath>

#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace Engine {

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const Transform& t, Vector2 screen, const Camera* cam,
                                                              Vector2& out) {
    if (!cam) {
        const Vector3 p = t.InverseTransformPoint({screen.x, screen.y, 0});
        out = {p.x, p.y};
        return true;
    }
    const Vector3 a = t.InverseTransformPoint(cam->ScreenToWorldPoint({screen.x, screen.y, cam->nearClipPlane()}));
    const Vector3 b = t.InverseTransformPoint(cam->ScreenToWorldPoint({screen.x, screen.y, cam->farClipPlane()}));
    // A ray parallel to the plane has no single crossing; it counts as a hit when it lies in the
    // plane itself.
    if (std::fabs(b.z - a.z) < 1e-9f) {
        out = {a.x, a.y};
        return std::fabs(a.z) < 1e-4f;
    }
    // The fraction of the way from near to far: local z 4 and -12 give 0.25. Outside 0 to 1 the
    // plane is not between the clip planes, and `out` stays untouched.
    const float k = -a.z / (b.z - a.z);
    if (k < 0 || k > 1) return false;
    out = {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k};
    return true;
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 p) {
    if (!cam) return {p.x, p.y};
    const Vector3 s = cam->WorldToScreenPoint(p);
    return {s.x, s.y};
}

}  // namespace Engine
