/*
 * Ties a component to the toggle beside it through two helpers that other components can share.
 * HookToggle returns a listener id, or -1 without a toggle, and UnhookToggle ignores negative ids.
 */
#include "HUD/Common/UIExtension/ToggleActive.h"

#include "platform/ui/Toggle.h"

using namespace Engine;

int HookToggle(MonoBehaviour* self, int oldListener, std::function<void(bool)> handler) {
    auto* toggle = self->GetComponent<Toggle>();
    if (!toggle) return -1;
    // Removing the old listener first keeps a repeated hook from calling the handler twice per
    // change.
    if (oldListener >= 0) toggle->onValueChanged.RemoveListener(oldListener);
    Ref<MonoBehaviour> keep(self);
    const int id = toggle->onValueChanged.AddListener([keep, handler](bool on) {
        // The handler may hold a raw pointer to the component, so keep is tested before it is
        // called.
        if (keep) handler(on);
    });
    handler(toggle->isOn());
    return id;
}

void UnhookToggle(MonoBehaviour* self, int listener) {
    if (listener < 0) return;
    if (auto* toggle = self->GetComponent<Toggle>()) toggle->onValueChanged.RemoveListener(listener);
}

void ToggleActive::Awake() {
    mListener = HookToggle(this, mListener, [this](bool on) { OnToggleValueChanged(on); });
}

void ToggleActive::OnDestroy() { UnhookToggle(this, mListener); }

void ToggleActive::OnToggleValueChanged(bool selected) {
    for (auto& go : activeWhenSelectedGos)
        if (go) go->SetActive(selected);
    for (auto& go : inactiveWhenSelectedGos)
        if (go) go->SetActive(!selected);
}
