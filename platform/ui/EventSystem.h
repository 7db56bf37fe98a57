#pragma once
// The UI event system: which object is selected, and the pointer: injected positions and presses are raycast
// through every canvas's GraphicRaycaster (front first) and sent as enter/exit, down, up, click and drag events.
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/PointerEventData.h"

namespace Engine {

class EventSystem {
public:
    // The one event system of the run.
    static EventSystem& current();
    GameObject* currentSelectedGameObject() const { return mSelected.get(); }
    // Deselects the old object (its deselect handlers run), then selects the new one.
    void SetSelectedGameObject(GameObject* go);
    // Sends a cancel to the selected object.
    void Cancel();

    // Hits at a screen point (pixels from the bottom-left), the front one first.
    void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& out);
    // The pointer moved (pressed or not), went down, went up.
    void PointerMove(Vector2 screenPoint);
    void PointerDown(Vector2 screenPoint);
    void PointerUp(Vector2 screenPoint);
    // A press and release at one point.
    void Click(Vector2 screenPoint) {
        PointerDown(screenPoint);
        PointerUp(screenPoint);
    }
    bool isPointerDown() const { return mDown; }
    GameObject* hovered() const { return mPointer.pointerEnter.get(); }

    // Pixels the pointer must move while pressed before a drag begins.
    int pixelDragThreshold = 10;

private:
    void Sync();
    void UpdateHover(Vector2 p, GameObject* hit);
    Ref<GameObject> mSelected;
    PointerEventData mPointer;
    bool mDown = false;
    bool mSelecting = false;
    unsigned long long mWorld = 0;
};

}  // namespace Engine
