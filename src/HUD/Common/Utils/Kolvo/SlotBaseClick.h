#pragma once
// Press feedback of slot-game buttons: shrink while pressed; close the object after any left-button release.
#include "platform/core/Component.h"
#include "platform/ui/PointerEventData.h"

namespace Tarvik {

class Slot_Base_ClickScale : public Engine::MonoBehaviour, public Engine::IPointerDownHandler, public Engine::IPointerUpHandler {
public:
    static constexpr float kPressScale = 0.9f;
    void OnPointerDown(Engine::PointerEventData& e) override;
    void OnPointerUp(Engine::PointerEventData& e) override;
};

}  // namespace Tarvik

namespace Slot_Base {

class Slot_Base_ClickClose : public Engine::MonoBehaviour {
public:
    static constexpr float kCloseDelay = 0.2f;
    void Update() override;
    void CloseThis();
};

}  // namespace Slot_Base
