#pragma once
// A function kept in a table global, `Global.Member`, called with no arguments for one result. The global and the
// member are read raw at every call, on the Lua thread the call runs on, so a reassigned global or member counts at
// the next call; a value that is there reads the same as through metatables. Anything else is the caller's to
// resolve (nothing is called then).
#include <optional>

#include "platform/lua/LuaRef.h"
#include "platform/lua/LuaStack.h"

namespace Engine::Lua {

class GlobalMember {
public:
    GlobalMember(const char* global, const char* member) : mGlobal(global), mMember(member) {}

    // True while the state the names were interned in lives.
    bool Bound() const { return mGlobalKey.StateAlive(); }
    // Interns both names in state.
    void Bind(LuaState& state);

    // Global.Member() converted as R (Stack<R>), or nothing when the global is not a table or the member not a
    // function there. Throws LuaError as LuaFunction::Call does (script errors, timeouts, bad results).
    template <class R>
    [[gnu::always_inline]] std::optional<R> Call() const {
        detail::StateCore& core = mGlobalKey.LiveCore();
        const uint64_t serial = core.entries->serial.load(std::memory_order_relaxed);
        if (serial & 1) [[unlikely]] return NestedCall<R>(core.L);
        // The call thread holds its message handler at slot 1; the global, the table and the function follow.
        lua_State* t = core.call;
        if (!Find(t)) {
            lua_settop(t, 1);
            return std::nullopt;
        }
        LuaState::CallEntry entry(core, serial);
        if (lua_pcall(t, 0, 1, 1) != LUA_OK) [[unlikely]] detail::ThrowCallError(t);
        return detail::ReadResults<R>(t, 4);
    }

private:
    // Pushes the globals table, the global and the member; true when those are a table and a function.
    [[gnu::always_inline]] bool Find(lua_State* L) const {
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        lua_rawgeti(L, LUA_REGISTRYINDEX, mGlobalKey.RegistryRef());
        if (lua_rawget(L, -2) != LUA_TTABLE) return false;
        lua_rawgeti(L, LUA_REGISTRYINDEX, mMemberKey.RegistryRef());
        return lua_rawget(L, -2) == LUA_TFUNCTION;
    }

    // From inside a script: on the main thread, with the handler pushed below the function.
    template <class R>
    [[gnu::noinline]] std::optional<R> NestedCall(lua_State* L) const {
        StackGuard g(L);
        lua_pushcfunction(L, &LuaState::ErrorHandler);
        if (!Find(L)) return std::nullopt;
        LuaState::ScriptEntry entry(L);
        if (lua_pcall(L, 0, 1, g.top() + 1) != LUA_OK) detail::ThrowCallError(L);
        return detail::ReadResults<R>(L, g.top() + 4);
    }

    const char* mGlobal;
    const char* mMember;
    LuaRef mGlobalKey, mMemberKey;
};

}  // namespace Engine::Lua
