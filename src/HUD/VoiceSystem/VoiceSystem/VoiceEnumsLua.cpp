/*
 * Turns enumeration members into Lua objects and back. Publish must run first for an enumeration:
 * it fills the registry tables that PushMember and MemberValue read, and until then both report a
 * miss. Each member is an empty table whose metatable carries its name, so identity, not content,
 * tells members apart.
 */
#include "HUD/VoiceSystem/VoiceSystem/VoiceEnumsLua.h"

namespace Tarvik::VoiceEnumLua {
namespace {

const char kAnyMember = 0;  // registry: member object -> value, for every enumeration

int ToString(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
}

int Concat(lua_State* L) {
    // Either operand may be the member, so both are converted first: "state: " .. member calls
    // __tostring and gives "state: Connected".
    luaL_tolstring(L, 1, nullptr);
    luaL_tolstring(L, 2, nullptr);
    lua_concat(L, 2);
    return 1;
}

int ReadOnly(lua_State* L) { return luaL_error(L, "an enumeration member cannot be changed"); }

// Pushes the registry table under `key`, made when missing.
void PushTable(lua_State* L, const void* key) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

}  // namespace

void Publish(Engine::Lua::LuaState& lua, const void* key, const std::string& path,
             const std::vector<std::pair<std::string, int>>& members) {
    lua_State* L = lua.L();
    const int top = lua_gettop(L);
    PushTable(L, key);
    // The tables now sit at top + 1 (this enumeration) and top + 2 (all of them); the loop relies
    // on these positions.
    PushTable(L, &kAnyMember);
    for (const auto& [name, value] : members) {
        lua_newtable(L);  // the member
        lua_createtable(L, 0, 4);
        lua_pushstring(L, name.c_str());
        lua_pushcclosure(L, ToString, 1);
        lua_setfield(L, -2, "__tostring");
        lua_pushcfunction(L, Concat);
        lua_setfield(L, -2, "__concat");
        lua_pushcfunction(L, ReadOnly);
        lua_setfield(L, -2, "__newindex");
        // With __metatable set to false, getmetatable in a script returns false and setmetatable
        // raises an error.
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_rawseti(L, top + 1, value);  // value -> member
        lua_pushvalue(L, -1);
        lua_pushinteger(L, value);
        lua_rawset(L, top + 1);  // member -> value
        lua_pushinteger(L, value);
        lua_rawset(L, top + 2);
    }
    lua_settop(L, top);
    Engine::Lua::detail::PushHostPath(L, path);
    for (const auto& [name, value] : members) {
        PushMember(L, key, value);
        lua_setfield(L, -2, name.c_str());
    }
    lua_settop(L, top);
}

bool PushMember(lua_State* L, const void* key, int value) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) != LUA_TTABLE) {
        lua_pop(L, 1);
        return false;
    }
    if (lua_rawgeti(L, -1, value) == LUA_TNIL) {
        lua_pop(L, 2);
        return false;
    }
    lua_remove(L, -2);
    return true;
}

std::optional<int> MemberValue(lua_State* L, const void* key, int idx) {
    // Made absolute because the pushes below would shift a relative index such as -1.
    idx = lua_absindex(L, idx);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, key ? key : &kAnyMember) != LUA_TTABLE) {
        lua_pop(L, 1);
        return std::nullopt;
    }
    lua_pushvalue(L, idx);
    // A plain number finds a member table or nil here, never a number, so it does not pass for a
    // member.
    const bool found = lua_rawget(L, -2) == LUA_TNUMBER;
    const auto v = found ? std::optional<int>(static_cast<int>(lua_tointeger(L, -1))) : std::nullopt;
    lua_pop(L, 2);
    return v;
}

}  // namespace Tarvik::VoiceEnumLua
