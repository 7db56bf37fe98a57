#pragma once
// While its object is disabled, the toggle's group may switch all toggles off; enabled again, the group's
// own setting is back.
#include "platform/core/Component.h"

namespace Engine {
class Toggle;
}

class ToggleDisable : public Engine::MonoBehaviour {
public:
    Engine::Ref<Engine::Toggle> toggle;
    bool value = false;  // the group's allow-switch-off setting to restore

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};
