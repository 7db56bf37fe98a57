/*
 * Forwards drags to a second object when a raycast finds it under the pointer.
 */
#include "HUD/Common/UI/PassThroughPointer.h"

#include <cmath>
#include <vector>

#include "platform/ui/EventSystem.h"

using namespace Engine;

GameObject* PassThroughPointer::TargetUnder(Vector2 p) {
    GameObject* target = passThroughGo.get();
    if (!target) return nullptr;
    std::vector<RaycastResult> hits;
    // The raycast returns every hit, so the target is found even beneath other objects.
    EventSystem::current().RaycastAll(p, hits);
    for (const RaycastResult& r : hits)
        if (r.gameObject.get() != gameObject() && r.gameObject.get() == target) return target;
    return nullptr;
}

void PassThroughPointer::OnBeginDrag(PointerEventData& e) {
    dragStartPos = e.position;
    if (GameObject* t = TargetUnder(e.position))
        ExecuteEvents::Execute<IBeginDragHandler>(t, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
}

void PassThroughPointer::OnDrag(PointerEventData& e) {
    dragEndPos = e.position;
    // Measured from the start of the drag: with 120, a start at x 300 holds back x 410 and passes
    // x 420, and moving back inside stops the forwarding.
    if (std::fabs(dragStartPos.x - dragEndPos.x) < static_cast<float>(horizontalThresold)) return;
    if (GameObject* t = TargetUnder(e.position))
        ExecuteEvents::Execute<IDragHandler>(t, [&](IDragHandler& h) { h.OnDrag(e); });
}

void PassThroughPointer::OnEndDrag(PointerEventData& e) {
    // No target set: nothing to end.
    ExecuteEvents::Execute<IEndDragHandler>(passThroughGo.get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
}
