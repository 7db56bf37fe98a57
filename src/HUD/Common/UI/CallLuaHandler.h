#pragma once
// Forwards one value of an authored UI event to a named function of a script-bound component.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "platform/core/Component.h"
#include "platform/lua/Lua.h"

class CallLuaHandler : public Engine::MonoBehaviour {
public:
    Engine::Ref<Tarvik::LuaBehaviour> actor;
    std::string luaCallbackName;

    // lua.CallLua(funcName, ps...) when `lua` is a live component; nothing otherwise.
    static void SafeCallLua(Tarvik::LuaBehaviour* lua, std::string_view funcName,
                            const std::vector<Engine::Lua::LuaRef>& ps) {
        if (Engine::IsAlive(lua)) lua->CallLuaArgs(funcName, ps);
    }
    template <class... A>
    static void SafeCall(Tarvik::LuaBehaviour* lua, std::string_view funcName, A&&... args) {
        if (Engine::IsAlive(lua)) lua->CallLua(funcName, std::forward<A>(args)...);
    }

    void Call(const Engine::Lua::LuaRef& o) { CallValue(o); }
    void CallParamString(const std::string& v) { CallValue(v); }
    void CallParamInt(int32_t v) { CallValue(v); }
    void CallParamFloat(float v) { CallValue(v); }
    void CallParamBool(bool v) { CallValue(v); }

private:
    template <class V>
    void CallValue(const V& v) {
        if (luaCallbackName.empty()) return;
        SafeCall(actor.get(), luaCallbackName, v);
    }
};

// Forwards a scroll view's normalised position to a named script function.
class ScrollViewOnValueChanged : public Engine::MonoBehaviour {
public:
    Engine::Ref<Tarvik::LuaBehaviour> luaScript;
    std::string funcName;

    void OnValueChanged(Engine::Vector2 position) { CallLua(position); }
    void CallLua(Engine::Vector2 position) {
        if (!luaScript || funcName.empty()) return;
        luaScript->CallLua(funcName, position);
    }
};
