/*
 * Binds an item's two holder callbacks to functions of its script instance, leaving a callback
 * empty when no such function exists.
 */
#include "HUD/Common/UI/LuaUpdateViewsHolder.h"

using namespace Engine::Lua;

void LuaUpdateViewsHolder::Init() {
    // Cleared first, so a failed lookup leaves no callbacks from an earlier Init.
    onCreateViewsHolder = {};
    onUpdateViewsHolder = {};
    Table = {};
    Tarvik::LuaBehaviour* actor = Actor.get();
    if (!actor) return;
    auto instance = actor->GetLuaInstance();
    if (!instance) return;
    Table = *instance;
    auto find = [this](const char* name) {
        LuaRef f = Table.Get<LuaRef>(name);
        return f.IsFunction() ? LuaFunction(f) : LuaFunction();
    };
    onCreateViewsHolder = find("OnCreateViewsHolder");
    onUpdateViewsHolder = find("OnUpdateViewsHolder");
}
