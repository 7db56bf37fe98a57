#pragma once
// Takes the drags over its object and hands horizontal ones to `passThroughGo` underneath (a list that scrolls
// sideways below a vertical one): the start at once, the drag once it is `horizontalThresold` pixels sideways.
#include <cstdint>

#include "platform/core/GameObject.h"
#include "platform/ui/PointerEventData.h"

class PassThroughPointer : public Engine::MonoBehaviour,
                           public Engine::IBeginDragHandler,
                           public Engine::IDragHandler,
                           public Engine::IEndDragHandler {
public:
    Engine::Ref<Engine::GameObject> passThroughGo;
    int32_t horizontalThresold = 120;
    Engine::Vector2 dragStartPos, dragEndPos;

    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;

private:
    // `passThroughGo` when it lies under the pointer (not counting this object).
    Engine::GameObject* TargetUnder(Engine::Vector2 screenPoint);
};
