/*
 * Builds each result on the one before: corners from the local rect, the world box from the
 * corners, the screen rect from the box; null input gives an empty list or a default value.
 */
#include "HUD/Common/UI/TransformUtil.h"

#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

using namespace Engine;

std::vector<Vector3> TransformUtil::GetWorldCorners(RectTransform* t) {
    if (!t) return {};
    const Rect r = t->rect();
    return {t->TransformPoint({r.xMin(), r.yMin(), 0}), t->TransformPoint({r.xMin(), r.yMax(), 0}),
            t->TransformPoint({r.xMax(), r.yMax(), 0}), t->TransformPoint({r.xMax(), r.yMin(), 0})};
}

Bounds TransformUtil::RectTransformToBounds(RectTransform* t) {
    const std::vector<Vector3> corners = GetWorldCorners(t);
    if (corners.empty()) return {};
    // Starts from a real corner, because growing a default box could take in a point outside the
    // rect.
    Bounds b(corners[0], {});
    for (const Vector3& p : corners) b.Encapsulate(p);
    return b;
}

Rect TransformUtil::MapRectTransformToScreenByCam(RectTransform* t, Camera* cam) {
    if (!t || !cam) return {};
    const Bounds b = RectTransformToBounds(t);
    const Vector3 lo = cam->WorldToScreenPoint(b.min()), hi = cam->WorldToScreenPoint(b.max());
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}
