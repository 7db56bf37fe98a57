/*
 * Turns injected pointer positions and presses into hover, press, click, drag and selection
 * events. PointerMove raycasts, updates the hover and advances a drag. PointerDown runs it first,
 * then stores the pressed and drag targets in mPointer, which PointerUp uses to send up, click and
 * end-drag before clearing them. The pointer and selection state belongs to one world: Sync resets
 * it when current() sees another.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/GraphicRaycaster.h"

namespace Engine {

EventSystem& EventSystem::current() {
    static EventSystem es;
    es.Sync();
    return es;
}

void EventSystem::Sync() {
    World* w = World::Current();
    const unsigned long long serial = w ? w->Serial() : 0;
    if (serial == mWorld) return;
    // A new world: nothing of the old pointer state applies.
    mWorld = serial;
    mPointer = PointerEventData{};
    mDown = false;
    mSelected.reset();
}

GameObject* BaseEventData::selectedObject() const { return EventSystem::current().currentSelectedGameObject(); }

void EventSystem::SetSelectedGameObject(GameObject* go) {
    if (mSelecting || go == mSelected.get()) return;
    mSelecting = true;  // handlers that select again are ignored
    BaseEventData e;
    // mSelected still names the old object while deselect handlers run, so
    // BaseEventData::selectedObject, which reads it live, gives the old one here and the new one
    // in OnSelect.
    ExecuteEvents::Execute<IDeselectHandler>(mSelected.get(), [&](IDeselectHandler& h) { h.OnDeselect(e); });
    mSelected = Ref<GameObject>(go);
    ExecuteEvents::Execute<ISelectHandler>(go, [&](ISelectHandler& h) { h.OnSelect(e); });
    mSelecting = false;
}

void EventSystem::Cancel() {
    BaseEventData e;
    ExecuteEvents::Execute<ICancelHandler>(mSelected.get(), [&](ICancelHandler& h) { h.OnCancel(e); });
}

void EventSystem::RaycastAll(Vector2 p, std::vector<RaycastResult>& out) {
    out.clear();
    for (GraphicRaycaster* r : GraphicRaycaster::all())
        if (r->isActiveAndEnabled()) {
            // Hits from this index on belong to this raycaster, so only they get its rank as the
            // first sort key; the stable sort keeps full ties in raycast order.
            const size_t first = out.size();
            r->Raycast(p, out);
            const int rank = static_cast<int>(r->CanvasRank() >> 20);
            for (size_t i = first; i < out.size(); ++i) out[i].sortKey = rank;
        }
    std::stable_sort(out.begin(), out.end(), [](const RaycastResult& a, const RaycastResult& b) {
        if (a.sortKey != b.sortKey) return a.sortKey > b.sortKey;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.depth > b.depth;
    });
}

void EventSystem::UpdateHover(Vector2 p, GameObject* hit) {
    GameObject* old = mPointer.pointerEnter.get();
    if (old == hit) return;
    // Exit the old object and its parents that do not hold the new one; enter the new chain.
    auto holds = [](GameObject* parent, GameObject* child) {
        return parent && child && (child == parent || child->transform()->IsChildOf(parent->transform()));
    };
    // With siblings B and C under A, moving from B to C exits B and enters C; both walks stop at
    // A, which holds both and gets no event. Moving from A to B only enters B.
    for (Transform* t = old ? old->transform() : nullptr; t; t = t->parent()) {
        if (holds(t->gameObject(), hit)) break;
        ExecuteEvents::Execute<IPointerExitHandler>(t->gameObject(), [&](IPointerExitHandler& h) { h.OnPointerExit(mPointer); });
    }
    mPointer.pointerEnter = Ref<GameObject>(hit);
    for (Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent()) {
        if (holds(t->gameObject(), old)) break;
        ExecuteEvents::Execute<IPointerEnterHandler>(t->gameObject(), [&](IPointerEnterHandler& h) { h.OnPointerEnter(mPointer); });
    }
    (void)p;
}

void EventSystem::PointerMove(Vector2 p) {
    mPointer.delta = p - mPointer.position;
    mPointer.position = p;
    std::vector<RaycastResult> hits;
    RaycastAll(p, hits);
    mPointer.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    UpdateHover(p, mPointer.pointerCurrentRaycast.gameObject.get());
    if (!mDown) return;
    GameObject* drag = mPointer.pointerDrag.get();
    // At the default threshold of 10, a press at (100,100) moved to (106,108) is exactly 10 away
    // and begins a drag; the same move also sends the first OnDrag below.
    if (drag && !mPointer.dragging && Vector2::Distance(p, mPointer.pressPosition) >= static_cast<float>(pixelDragThreshold)) {
        mPointer.dragging = true;
        mPointer.eligibleForClick = false;
        ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(mPointer); });
    }
    if (drag && mPointer.dragging) ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(mPointer); });
}

void EventSystem::PointerDown(Vector2 p) {
    // Raycast again: what lies under an unmoved pointer may have changed since its last move.
    PointerMove(p);
    // Set only after the move, so a pointer that was up cannot begin a drag against the previous
    // press.
    mDown = true;
    mPointer.pressPosition = p;
    mPointer.delta = {};
    mPointer.eligibleForClick = true;
    mPointer.dragging = false;
    mPointer.pointerPressRaycast = mPointer.pointerCurrentRaycast;
    GameObject* hit = mPointer.pointerCurrentRaycast.gameObject.get();
    mPointer.rawPointerPress = Ref<GameObject>(hit);
    GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
        hit, [&](IPointerDownHandler& h) { h.OnPointerDown(mPointer); });
    // Without a down handler the object that would take the click is the pressed one.
    if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    mPointer.pointerPress = Ref<GameObject>(pressed);
    // Looked up from the hit, not from the pressed object, so the two can differ: one object can
    // take the press while another takes the drag.
    mPointer.pointerDrag = Ref<GameObject>(ExecuteEvents::GetEventHandler<IDragHandler>(hit));
    // A press that finds no handler passes null and so clears the selection.
    SetSelectedGameObject(pressed);
}

void EventSystem::PointerUp(Vector2 p) {
    // An unmoved release reuses the last raycast; a release without a press still updates the
    // hover, then stops.
    if (!mDown || p != mPointer.position) PointerMove(p);
    if (!mDown) return;
    mDown = false;
    GameObject* pressed = mPointer.pointerPress.get();
    ExecuteEvents::Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(mPointer); });
    // A click: released over the object that was pressed.
    GameObject* hit = mPointer.pointerCurrentRaycast.gameObject.get();
    GameObject* clickTarget = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    // The click handler found under the release must be the pressed object itself; a drag has
    // already cleared eligibleForClick.
    if (pressed && mPointer.eligibleForClick && clickTarget == pressed) {
        ++mPointer.clickCount;
        ExecuteEvents::Execute<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(mPointer); });
    }
    if (GameObject* drag = mPointer.pointerDrag.get(); drag && mPointer.dragging)
        ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(mPointer); });
    // Cleared last, so the up, click and end-drag handlers still see the press and drag targets.
    mPointer.dragging = false;
    mPointer.pointerPress.reset();
    mPointer.pointerDrag.reset();
    mPointer.eligibleForClick = false;
}

}  // namespace Engine
