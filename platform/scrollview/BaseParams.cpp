/*
 * Aligns the content's pivot with its gravity on the scroll axis, leaving the other axis alone.
 */
#include "platform/scrollview/BaseParams.h"

namespace Engine {

void BaseParams::UpdateContentPivotFromGravityType() {
    RectTransform* c = content.get();
    if (!c || gravity == ContentGravity::None) return;
    const float along = gravity == ContentGravity::Start ? 0.f : gravity == ContentGravity::Center ? 0.5f : 1.f;
    Vector2 p = c->pivot();
    // Y grows upwards, so a vertical Start gives 1, the top.
    if (IsHorizontal())
        p.x = along;
    else
        p.y = 1 - along;
    c->SetPivot(p);
}

}  // namespace Engine
