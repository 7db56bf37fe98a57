/*
 * Selects the button's object before raising onClick; a click through the event system must first
 * pass the canvas groups.
 */
#include "platform/ui/Button.h"

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"

namespace Engine {

bool Button::Press() {
    if (!isActiveAndEnabled() || !interactable()) return false;
    EventSystem::current().SetSelectedGameObject(gameObject());
    onClick.Invoke();
    return true;
}

void Button::OnPointerClick(PointerEventData&) {
    if (CanvasGroup::Interactable(transform())) Press();
}

}  // namespace Engine
