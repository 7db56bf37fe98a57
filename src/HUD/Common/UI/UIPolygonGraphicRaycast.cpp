/*
 * Limits pointer hits to the object's 2D collider by turning the screen point into a world point
 * and testing its x and y against the shape.
 */
#include "HUD/Common/UI/UIPolygonGraphicRaycast.h"

#include "platform/physics2d/Collider2D.h"
#include "platform/render/Camera.h"

using namespace Engine;

PolygonCollider2D* UIPolygonGraphicRaycast::PolygonCollider2D() {
    if (!mPolygonCollider2D) mPolygonCollider2D = Ref<Engine::PolygonCollider2D>(GetComponent<Engine::PolygonCollider2D>());
    return mPolygonCollider2D.get();
}

void UIPolygonGraphicRaycast::SetPolygonCollider2D(Engine::PolygonCollider2D* c) {
    mPolygonCollider2D = Ref<Engine::PolygonCollider2D>(c);
}

bool UIPolygonGraphicRaycast::IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) {
    // The Engine:: prefix is needed because inside this class the plain name means the accessor
    // method.
    Engine::PolygonCollider2D* c = PolygonCollider2D();
    if (!c || !eventCamera) return false;
    const Vector3 world = eventCamera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0});
    return c->OverlapPoint({world.x, world.y});
}
