#pragma once
// Rect geometry for scripts: world corners, the enclosing world box, and that box on the screen.
#include <vector>

#include "platform/core/Math.h"

namespace Engine {
class Camera;
class RectTransform;
}  // namespace Engine

class TransformUtil {
public:
    // Bottom-left, top-left, top-right, bottom-right.
    static std::vector<Engine::Vector3> GetWorldCorners(Engine::RectTransform* t);
    static Engine::Bounds RectTransformToBounds(Engine::RectTransform* t);
    // (min x, min y, width, height) of the box's corners seen by `cam`.
    static Engine::Rect MapRectTransformToScreenByCam(Engine::RectTransform* t, Engine::Camera* cam);
};
