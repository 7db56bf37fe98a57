/*
 * Keeps Lua values alive in the registry and works on them by pushing them back onto the main
 * state. FromStack creates the shared holder; the other operations push from it and leave stack
 * cleanup to a StackGuard. Misuse ends in the Throw functions, which raise LuaError.
 */
#include "platform/lua/LuaRef.h"

#include <stdexcept>

namespace Engine::Lua {

LuaRef LuaRef::FromStack(lua_State* L, int idx) {
    LuaRef r;
    const int t = lua_type(L, idx);
    if (t == LUA_TNIL || t == LUA_TNONE) return r;
    auto h = std::make_shared<detail::RefHolder>();
    h->core = LuaState::From(L).Core();
    h->type = t;
    // luaL_ref pops what it stores, so a copy is pushed and the caller's slot stays as it was.
    lua_pushvalue(L, idx);
    h->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    r.mHolder = std::move(h);
    return r;
}

void LuaRef::ThrowNoState() { throw LuaError("Lua reference used without its state"); }

void LuaRef::ThrowClosed() { throw LuaError("Lua reference used after its state was closed"); }

void LuaRef::ThrowNotLive() const {
    // core->L tells a reference without a state from one whose state was closed.
    if (!mHolder || !mHolder->core->L) ThrowNoState();
    ThrowClosed();
}

namespace detail {
int MethodTrampoline(lua_State* L) {
    // name, self, args... -> self[name](self, args...)
    lua_pushvalue(L, 1);
    if (lua_gettable(L, 2) != LUA_TFUNCTION) return luaL_error(L, "no such function %s", lua_tostring(L, 1));
    // The function takes the name's slot, which leaves self and the arguments already in call
    // order.
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}
void ThrowCallError(lua_State* L) { throw LuaState::From(L).PopError(L); }
}  // namespace detail

bool LuaRef::IsInteger() const {
    // The holder records only LUA_TNUMBER, so telling 1 from 1.0 needs the value itself.
    if (!IsNumber()) return false;
    lua_State* s = L();
    StackGuard g(s);
    Push(s);
    return lua_isinteger(s, -1);
}

std::string LuaRef::TypeName() const { return lua_typename(nullptr, Type()); }

long long LuaRef::Id() const {
    if (!mHolder) return 0;
    // 0 means not computed yet; the result is cached in the holder, so copies share it.
    if (mHolder->id == 0) {
        switch (mHolder->type) {
            case LUA_TTABLE: case LUA_TFUNCTION: case LUA_TUSERDATA: case LUA_TTHREAD: break;
            default: return 0;
        }
        lua_State* s = L();
        StackGuard g(s);
        Push(s);
        mHolder->id = LuaState::From(s).IdOf(s, -1);
    }
    return mHolder->id;
}

bool LuaRef::operator==(const LuaRef& o) const {
    if (mHolder == o.mHolder) return true;
    if (Type() != o.Type()) return false;
    if (IsNil()) return true;
    lua_State* s = L();
    StackGuard g(s);
    Push(s);
    o.Push(s);
    // Raw comparison: 1 equals 1.0, and __eq is not run.
    return lua_rawequal(s, -1, -2);
}

size_t LuaTable::Length() const {
    lua_State* s = L();
    StackGuard g(s);
    Push(s);
    return lua_rawlen(s, -1);
}

void LuaTable::SetMetatable(const LuaTable& meta) const {
    lua_State* s = L();
    StackGuard g(s);
    Push(s);
    if (!lua_istable(s, -1)) throw LuaError("not a table");
    meta.Push(s);
    lua_setmetatable(s, -2);
}

void LuaTable::ForEach(const std::function<void(const LuaRef&, const LuaRef&)>& fn) const {
    lua_State* s = L();
    StackGuard g(s);
    Push(s);
    if (!lua_istable(s, -1)) throw LuaError("not a table");
    const int t = lua_gettop(s);
    lua_pushnil(s);
    while (lua_next(s, t)) {
        // Both references are taken before the pop. The key must stay on top for the next
        // lua_next, so fn has to leave the stack as it found it.
        LuaRef k = FromStack(s, -2);
        LuaRef v = FromStack(s, -1);
        lua_pop(s, 1);
        fn(k, v);
    }
}

}  // namespace Engine::Lua
