#pragma once
// The standard libraries content scripts get: no process, no native code, no bytecode, files only
// through the state's file gate, debug reduced to tracebacks.
#include <lua.hpp>

namespace Engine::Lua::detail {

// Opens the sandboxed libraries into L (replaces luaL_openlibs).
void OpenSandboxedLibs(lua_State* L);

}  // namespace Engine::Lua::detail
