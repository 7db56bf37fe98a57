#pragma once
// Shows and hides objects with the toggle on its object: selected shows the first list and hides the second.
#include <functional>
#include <vector>

#include "platform/core/GameObject.h"

class ToggleActive : public Engine::MonoBehaviour {
public:
    std::vector<Engine::Ref<Engine::GameObject>> activeWhenSelectedGos, inactiveWhenSelectedGos;

    void OnToggleValueChanged(bool selected);
    void Awake() override;
    void OnDestroy() override;

private:
    int mListener = -1;
};

// Registers `handler` on the toggle of `self`'s object (never twice) and applies its state at once.
int HookToggle(Engine::MonoBehaviour* self, int oldListener, std::function<void(bool)> handler);
void UnhookToggle(Engine::MonoBehaviour* self, int listener);
