/*
 * Interns the global's and the member's names as registry references, ready for GlobalMember::Call
 * to look up.
 */
#include "platform/lua/LuaGlobalMember.h"

namespace Engine::Lua {

void GlobalMember::Bind(LuaState& state) {
    lua_State* L = state.L();
    StackGuard guard(L);
    lua_pushstring(L, mGlobal);
    mGlobalKey = LuaRef::FromStack(L, -1);
    lua_pushstring(L, mMember);
    mMemberKey = LuaRef::FromStack(L, -1);
}

}  // namespace Engine::Lua
