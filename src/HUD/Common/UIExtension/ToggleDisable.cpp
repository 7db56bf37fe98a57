/*
 * Saves the group's switch-off setting, forces it on in OnDisable and writes the saved one back in
 * OnEnable.
 */
#include "HUD/Common/UIExtension/ToggleDisable.h"

#include "platform/ui/Toggle.h"

using namespace Engine;

void ToggleDisable::Awake() {
    toggle = Ref<Toggle>(GetComponent<Toggle>());
    // Read here so that the first OnEnable does not overwrite the group's setting with the default
    // false.
    if (Toggle* t = toggle.get(); t && t->group()) value = t->group()->allowSwitchOff();
}

void ToggleDisable::OnDisable() {
    Toggle* t = toggle.get();
    if (!t || !t->group()) return;
    value = t->group()->allowSwitchOff();
    t->group()->SetAllowSwitchOff(true);
}

void ToggleDisable::OnEnable() {
    if (Toggle* t = toggle.get(); t && t->group()) t->group()->SetAllowSwitchOff(value);
}
