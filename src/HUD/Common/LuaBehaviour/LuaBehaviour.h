#pragma once
// Script-bound component that forwards engine and UI events to script functions of fixed names.
#include <string>
#include <vector>

#include "HUD/EasyLua/Src/EasyBehaviour.h"
#include "platform/core/Math.h"

namespace Tarvik {

class LuaBehaviour : public EasyLua::EasyBehaviour {
public:
    bool IsDestroy = false;

    template <class... A>
    void CallLua(std::string_view funName, A&&... args) {
        CallLuaFun(funName, std::forward<A>(args)...);
    }
    void CallLuaArgs(std::string_view funName, const std::vector<Engine::Lua::LuaRef>& args) {
        CallLuaFunArgs(funName, args);
    }

    // Bound by templates to UI events.
    void OnToggleValueChange(bool value) { CallLuaFun("OnToggleValueChanged", value); }
    void OnScrollValueChanged(Engine::Vector2 pos) { CallLuaFun("OnScrollValueChanged", pos); }
    // Calls the script function named after the selected object (the button just pressed).
    void OnButtonClick();

    // Physics events, delivered by whatever reports them, with the engine's records as host objects.
    void OnControllerColliderHit(Engine::Object* hit) { CallLuaFun("OnControllerColliderHit", hit); }
    void OnCollisionEnter(Engine::Object* collision) { CallLuaFun("OnCollisionEnter", collision); }
    void OnTriggerEnter(Engine::Object* other) { CallLuaFun("OnTriggerEnter", other); }
    void OnTriggerExit(Engine::Object* other) { CallLuaFun("OnTriggerExit", other); }

    void Awake() override;
    void Start() override { CallLuaFun("Start"); }
    void OnEnable() override { CallLuaFun("OnEnable"); }
    void OnDisable() override { CallLuaFun("OnDisable"); }
    void OnDestroy() override;
    void OnApplicationFocus(bool focus) override { CallLuaFun("OnApplicationFocus", focus); }
    void OnApplicationPause(bool pause) override { CallLuaFun("OnApplicationPause", pause); }
    void OnApplicationQuit() override { CallLuaFun("OnApplicationQuit"); }
};

// Also forwards the per-frame events.
class LuaUpdateBehaviour : public LuaBehaviour {
public:
    void Update() override { CallHook(EasyLua::EasyLuaEnv::kUpdateHook, "Update"); }
    void LateUpdate() override { CallHook(EasyLua::EasyLuaEnv::kLateUpdateHook, "LateUpdate"); }
    void OnGUI() override { CallHook(EasyLua::EasyLuaEnv::kOnGUIHook, "OnGUI"); }
};

}  // namespace Tarvik
