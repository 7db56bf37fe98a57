/*
 * Supplies the non-template parts of the conversions: argument errors, string copies, table field
 * reads, null tests and class names.
 */
#include "platform/lua/Lua.h"

namespace Engine::Lua {

namespace detail {

void TypeError(lua_State* L, int idx, const char* expected) {
    const char* got = luaL_typename(L, idx);
    // A host object is named by its class path instead of plain "userdata".
    if (Box* b = ToBox(L, idx)) got = b->Alive() ? b->cls->path.c_str() : "a destroyed object";
    throw ArgError(idx, std::string(expected) + " expected, got " + got);
}

void RangeError(int idx, const char* type) { throw ArgError(idx, std::string("number out of range for ") + type); }

std::string ToStringCopy(lua_State* L, int idx) {
    // lua_tolstring rewrites a number in its slot, so it works on a copy; the value must be a
    // string or a number.
    lua_pushvalue(L, idx);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    std::string out(s, len);
    lua_pop(L, 1);
    return out;
}

// Reads the named field, then the position if that is nil: "x" at position 1 gives 5 for {x=5} and
// for {5}, and def for {}.
float TableFloat(lua_State* L, int idx, const char* name, int pos, float def) {
    idx = lua_absindex(L, idx);
    lua_pushstring(L, name);
    if (lua_rawget(L, idx) == LUA_TNIL) {
        lua_pop(L, 1);
        lua_rawgeti(L, idx, pos);
    }
    float v = def;
    if (lua_type(L, -1) == LUA_TNUMBER) v = static_cast<float>(lua_tonumber(L, -1));
    else if (!lua_isnil(L, -1)) {
        lua_pop(L, 1);
        throw ArgError(idx, std::string("number expected for field '") + name + "'");
    }
    lua_pop(L, 1);
    return v;
}

}  // namespace detail

bool IsNull(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return true;
    detail::Box* b = detail::ToBox(L, idx);
    return b && !b->Alive();
}

std::string GenericName(const std::string& path, std::initializer_list<std::string> args) {
    std::string out = path;
    // "List" with {"int", "string"} gives "List_int_string".
    for (auto& a : args) out += "_" + a;
    return out;
}

}  // namespace Engine::Lua
