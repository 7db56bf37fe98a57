/*
 * Scales a button relative to its current size on press and release, and hides an object by a
 * delayed call.
 */
#include "HUD/Common/Utils/Kolvo/SlotBaseClick.h"

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"

namespace Tarvik {

void Slot_Base_ClickScale::OnPointerDown(Engine::PointerEventData&) {
    transform()->SetLocalScale(transform()->localScale() * kPressScale);
}

// Undoes the press by dividing by the same factor: 2 becomes 1.8, then 2 again.
void Slot_Base_ClickScale::OnPointerUp(Engine::PointerEventData&) {
    transform()->SetLocalScale(transform()->localScale() / kPressScale);
}

}  // namespace Tarvik

namespace Slot_Base {

void Slot_Base_ClickClose::Update() {
    if (Engine::Input::GetMouseButtonUp(0)) Invoke("CloseThis", kCloseDelay);
}

void Slot_Base_ClickClose::CloseThis() { gameObject()->SetActive(false); }

}  // namespace Slot_Base
