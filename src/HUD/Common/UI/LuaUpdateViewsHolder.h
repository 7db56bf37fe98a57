#pragma once
// On an item or cell root: hands the holder to the item script's "OnCreateViewsHolder" and
// "OnUpdateViewsHolder", looked up once in Init.
#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "platform/core/Component.h"
#include "platform/lua/Lua.h"
#include "platform/scrollview/ItemViewsHolder.h"

class LuaUpdateViewsHolder : public Engine::MonoBehaviour {
public:
    // Called with (script instance, holder).
    using HandleViewsHolder = Engine::Lua::LuaFunction;

    Engine::Ref<Tarvik::LuaBehaviour> Actor;
    Engine::Lua::LuaTable Table;
    HandleViewsHolder onCreateViewsHolder, onUpdateViewsHolder;

    void Init();
    void OnCreateViewsHolder(Engine::BaseItemViewsHolder* holder) {
        if (onCreateViewsHolder) onCreateViewsHolder.Call(Table, holder);
    }
    void OnUpdateViewsHolder(Engine::BaseItemViewsHolder* holder) {
        if (onUpdateViewsHolder) onUpdateViewsHolder.Call(Table, holder);
    }
};
