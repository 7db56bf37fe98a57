/*
 * Hooks the toggle in Awake, which also colours the targets at once for its current state,
 * recolours them on each change and unhooks in OnDestroy.
 */
#include "HUD/Common/UIExtension/ToggleColors.h"

#include "HUD/Common/UIExtension/ToggleActive.h"
#include "platform/ui/Graphic.h"

void ToggleColors::Awake() {
    mListener = HookToggle(this, mListener, [this](bool on) { OnToggleValueChanged(on); });
}

void ToggleColors::OnDestroy() { UnhookToggle(this, mListener); }

void ToggleColors::OnToggleValueChanged(bool selected) {
    for (auto& g : targets)
        if (Engine::Graphic* graphic = g.get()) graphic->SetColor(selected ? selectedColor : unselectedColor);
}
