#pragma once
// The script callbacks registered on one object's control: per script instance table, a set of functions,
// each called as fun(table, args...) on the control's event.
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/lua/Lua.h"

class UIExtensionCb : public Engine::MonoBehaviour {
public:
    using Entry = std::pair<Engine::Lua::LuaTable, std::vector<Engine::Lua::LuaFunction>>;
    std::vector<Entry> mCbs;  // tables in the order they first registered

    // A function already in the table's set is not added again.
    void Add(const Engine::Lua::LuaTable& table, const Engine::Lua::LuaFunction& fun);
    void Remove(const Engine::Lua::LuaTable& table, const Engine::Lua::LuaFunction& fun);
    bool Contains(const Engine::Lua::LuaTable& table, const Engine::Lua::LuaFunction& fun) const;
    // Calls every callback over a snapshot: changes made meanwhile count from the next event. A failing
    // callback is logged and the others still run.
    void Invoke(const std::vector<Engine::Lua::LuaRef>& args);

    void OnDestroy() override { mCbs.clear(); }

private:
    Entry* Find(const Engine::Lua::LuaTable& table);
};
