/*
 * Ties the script's lifetime to the component's: base Awake runs before the script's "Awake", and
 * destruction raises IsDestroy before dropping the environment.
 */
#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"

#include "platform/ui/EventSystem.h"

namespace Tarvik {

void LuaBehaviour::Awake() {
    EasyBehaviour::Awake();
    IsDestroy = false;
    CallLuaFun("Awake");
}

void LuaBehaviour::OnDestroy() {
    IsDestroy = true;
    DestroyEnv();
}

void LuaBehaviour::OnButtonClick() {
    Engine::GameObject* selected = Engine::EventSystem::current().currentSelectedGameObject();
    if (!selected) return;
    CallLuaFun(selected->name());
}

}  // namespace Tarvik
