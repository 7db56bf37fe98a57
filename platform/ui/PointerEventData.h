#pragma once
// One pointer's state as the event system hands it to handlers, and the handler interfaces it calls.
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace Engine {

class GraphicRaycaster;
class Camera;

struct RaycastResult {
    Ref<GameObject> gameObject;
    GraphicRaycaster* module = nullptr;
    int sortingOrder = 0;
    int depth = 0;  // draw order within its canvas
    int sortKey = 0;  // canvas order among all raycasters (higher is in front)
    Vector2 screenPosition;
    bool isValid() const { return gameObject.get() != nullptr; }
};

// What every event carries.
class BaseEventData {
public:
    virtual ~BaseEventData() = default;
    GameObject* selectedObject() const;
};

class PointerEventData : public BaseEventData {
public:
    int pointerId = 0;
    Vector2 position, pressPosition, delta;
    RaycastResult pointerCurrentRaycast, pointerPressRaycast;
    Ref<GameObject> pointerEnter, pointerPress, rawPointerPress, pointerDrag;
    bool eligibleForClick = false;
    bool dragging = false;
    int clickCount = 0;
};

class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

class ISelectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnSelect(BaseEventData& e) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDeselect(BaseEventData& e) = 0;
};
// The user dismissed what the selected object shows (back key, a tap outside).
class ICancelHandler : public virtual IEventSystemHandler {
public:
    virtual void OnCancel(BaseEventData& e) = 0;
};

// A component beside a graphic that narrows where the graphic takes pointer hits.
class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) = 0;
};

// Calls handlers of an interface on an object's enabled components.
class ExecuteEvents {
public:
    // Calls fn on every handler on `go`; true when there was one.
    template <class H, class Fn> static bool Execute(GameObject* go, Fn&& fn) {
        if (!go || !go->activeInHierarchy()) return false;
        bool any = false;
        for (const auto& c : go->Components()) {
            auto* h = dynamic_cast<H*>(c.get());
            if (!h) continue;
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled()) continue;
            fn(*h);
            any = true;
        }
        return any;
    }
    // The object at or above `go` with a handler of the interface (null: none).
    template <class H> static GameObject* GetEventHandler(GameObject* go) {
        for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
            for (const auto& c : t->gameObject()->Components()) {
                if (!dynamic_cast<H*>(c.get())) continue;
                if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled()) continue;
                return t->gameObject();
            }
        }
        return nullptr;
    }
    // Runs the handler at or above `go`; returns the object that handled it.
    template <class H, class Fn> static GameObject* ExecuteHierarchy(GameObject* go, Fn&& fn) {
        GameObject* target = GetEventHandler<H>(go);
        if (target) Execute<H>(target, fn);
        return target;
    }
};

}  // namespace Engine
