#pragma once
// Conversions between screen points (pixels from the bottom-left), world points and a rect's local plane.
#include "platform/core/Math.h"

namespace Engine {

class Camera;
class Transform;

class RectTransformUtility {
public:
    // The screen point on `rect`'s local plane, seen through `cam` (null: a screen-overlay canvas, where world x, y
    // are screen pixels). False when the view ray misses the plane.
    static bool ScreenPointToLocalPointInRectangle(const Transform& rect, Vector2 screenPoint, const Camera* cam,
                                                   Vector2& localPoint);
    // The screen point of a world point (null camera: its x and y).
    static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 worldPoint);
};

}  // namespace Engine
