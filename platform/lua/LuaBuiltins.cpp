/*
 * Fills a new state's Host table by calling the registration functions in a fixed order.
 */
#include "platform/lua/LuaBuiltins.h"

#include "platform/lua/Lua.h"
#include "platform/lua/LuaEngineTypes.h"
#include "platform/lua/LuaTask.h"

namespace Engine::Lua::detail {

void RegisterBuiltins(LuaState& state) {
    RegisterValueTypes(state);
    // A lua_State* parameter takes no script argument, so the value to test is at index 1.
    Publish(state, "IsNull", [](lua_State* L) { return IsNull(L, 1); });
    RegisterCoroutines(state);
    RegisterEngineTypes(state);
    RegisterTasks(state);
}

}  // namespace Engine::Lua::detail
