#pragma once
// An invisible hit area shaped by the 2D polygon collider on its object: draws nothing, takes the pointer
// where the collider holds the point the event camera sees under it.
#include "platform/ui/Image.h"
#include "platform/ui/PointerEventData.h"

namespace Engine {
class PolygonCollider2D;
class Camera;
}  // namespace Engine

class UIPolygonGraphicRaycast : public Engine::Image, public Engine::ICanvasRaycastFilter {
public:
    // The collider on this object, found on first use.
    Engine::PolygonCollider2D* PolygonCollider2D();
    void SetPolygonCollider2D(Engine::PolygonCollider2D* c);

    void OnPopulateMesh(Engine::VertexHelper& vh) override { vh.Clear(); }
    // Without a collider or an event camera nothing is hit.
    bool IsRaycastLocationValid(Engine::Vector2 screenPoint, Engine::Camera* eventCamera) override;

    Engine::Ref<Engine::PolygonCollider2D> mPolygonCollider2D;
};
