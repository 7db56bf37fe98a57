/*
 * Passes each pointer enter and exit first to the Lua behaviour, as a safe call to the function
 * named after the method, and then to the listeners of the matching persistent event. Both receive
 * the same event data.
 */
#pragma once
// Turns pointer enter and exit into script calls.
#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "HUD/Common/UI/CallLuaHandler.h"
#include "platform/core/PersistentEvent.h"
#include "platform/ui/PointerEventData.h"

class Hoverable : public Engine::MonoBehaviour, public Engine::IPointerEnterHandler, public Engine::IPointerExitHandler {
public:
    Engine::Ref<Tarvik::LuaBehaviour> lua;
    Engine::PersistentEvent<Engine::PointerEventData*> onEnter, onExit;

    void OnPointerEnter(Engine::PointerEventData& e) override {
        CallLuaHandler::SafeCall(lua.get(), "OnPointerEnter", &e);
        onEnter.Invoke(&e);
    }
    void OnPointerExit(Engine::PointerEventData& e) override {
        CallLuaHandler::SafeCall(lua.get(), "OnPointerExit", &e);
        onExit.Invoke(&e);
    }
};
