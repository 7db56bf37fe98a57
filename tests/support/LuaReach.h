#pragma once
// What a script can reach from the globals of a state: every C function found through tables (keys, values,
// metatables), function upvalues and userdata metatables/user values, checked against the standard library's
// unrestricted functions (process, native code, bytecode loaders, files, the registry).
#include <lua.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace TestSupport {

// The C functions of the full standard library a sandboxed script must never reach, by name.
inline std::map<lua_CFunction, std::string> UnrestrictedLuaFunctions() {
    static const char* const names[] = {
        "load", "loadfile", "dofile", "package.loadlib", "package.searchpath", "package.searchers[2]",
        "package.searchers[3]", "package.searchers[4]", "io.open", "io.lines", "io.popen", "io.input", "io.output",
        "io.read", "io.write", "io.close", "io.tmpfile", "os.execute", "os.exit", "os.remove", "os.rename",
        "os.tmpname", "os.getenv", "os.setlocale", "debug.getregistry", "debug.getupvalue", "debug.setupvalue",
        "debug.getlocal", "debug.setlocal", "debug.sethook", "debug.getmetatable", "debug.setmetatable",
        "debug.upvaluejoin", "debug.getuservalue", "debug.setuservalue", "debug.debug", "debug.getinfo"};
    std::map<lua_CFunction, std::string> out;
    lua_State* raw = luaL_newstate();
    luaL_openlibs(raw);
    for (const char* name : names) {
        if (luaL_dostring(raw, (std::string("return ") + name).c_str()) == LUA_OK && lua_tocfunction(raw, -1))
            out[lua_tocfunction(raw, -1)] = name;
        lua_settop(raw, 0);
    }
    lua_close(raw);
    return out;
}

// The names of the unrestricted functions reachable from L's globals and the string metatable.
inline std::vector<std::string> ReachableUnrestricted(lua_State* L) {
    const auto bad = UnrestrictedLuaFunctions();
    std::vector<std::string> found;
    std::set<const void*> seen;
    lua_checkstack(L, 16);
    const int base = lua_gettop(L);
    lua_newtable(L);  // the values still to visit, in order
    const int queue = lua_gettop(L);
    lua_Integer queued = 0;
    auto add = [&](int idx) {  // stack-neutral
        idx = lua_absindex(L, idx);
        const int t = lua_type(L, idx);
        if (t != LUA_TTABLE && t != LUA_TFUNCTION && t != LUA_TUSERDATA) return;
        if (!seen.insert(lua_topointer(L, idx)).second) return;
        lua_pushvalue(L, idx);
        lua_rawseti(L, queue, ++queued);
    };
    lua_pushglobaltable(L);
    add(-1);
    lua_pushliteral(L, "");
    if (lua_getmetatable(L, -1)) add(-1);
    lua_settop(L, queue);
    for (lua_Integer next = 1; next <= queued; ++next) {
        lua_rawgeti(L, queue, next);
        const int v = lua_gettop(L);
        switch (lua_type(L, v)) {
            case LUA_TTABLE:
                lua_pushnil(L);
                while (lua_next(L, v)) {
                    add(-2);
                    add(-1);
                    lua_pop(L, 1);
                }
                break;
            case LUA_TFUNCTION:
                if (lua_CFunction f = lua_tocfunction(L, v); f && bad.count(f)) found.push_back(bad.at(f));
                for (int i = 1; lua_getupvalue(L, v, i); ++i) {
                    add(-1);
                    lua_pop(L, 1);
                }
                break;
            case LUA_TUSERDATA:
                for (int i = 1; lua_getiuservalue(L, v, i) != LUA_TNONE; ++i) {
                    add(-1);
                    lua_pop(L, 1);
                }
                lua_pop(L, 1);
                break;
        }
        if (lua_getmetatable(L, v)) add(-1);
        lua_settop(L, queue);
    }
    lua_settop(L, base);
    return found;
}

}  // namespace TestSupport
