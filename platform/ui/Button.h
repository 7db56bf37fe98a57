#pragma once
// A pressable button: its click event runs the calls bound in the template, then runtime listeners.
#include "platform/core/Component.h"
#include "platform/core/PersistentEvent.h"
#include "platform/ui/Selectable.h"

namespace Engine {

class Button : public Selectable, public IPointerClickHandler {
public:
    // A press (the shell's touch or a test): selects the button's object and raises onClick, only while the
    // button is active, enabled and interactable. True when it raised the event.
    bool Press();
    // A click through the event system: a press while the groups above allow interaction.
    void OnPointerClick(PointerEventData& e) override;

    PersistentEvent<> onClick;
};

}  // namespace Engine
