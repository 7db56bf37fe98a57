#pragma once
// References to Lua values held by the host (registry refs). Copies share one reference; the last
// copy releases it, from any thread: off the main thread the release waits for the next Tick.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/lua/LuaState.h"

namespace Engine::Lua {

namespace detail {
struct RefHolder {
    std::shared_ptr<StateCore> core;
    int ref = LUA_NOREF;
    int type = LUA_TNIL;
    long long id = 0;  // identity, computed on first use (main thread)
    ~RefHolder() { core->Release(ref); }
};
}  // namespace detail

class LuaRef {
public:
    LuaRef() = default;
    // A reference to the value at idx (nil gives an empty reference).
    static LuaRef FromStack(lua_State* L, int idx);

    int Type() const { return mHolder ? mHolder->type : LUA_TNIL; }
    bool IsNil() const { return Type() == LUA_TNIL; }
    bool IsTable() const { return Type() == LUA_TTABLE; }
    bool IsFunction() const { return Type() == LUA_TFUNCTION; }
    bool IsString() const { return Type() == LUA_TSTRING; }
    bool IsNumber() const { return Type() == LUA_TNUMBER; }
    bool IsBoolean() const { return Type() == LUA_TBOOLEAN; }
    bool IsUserdata() const { return Type() == LUA_TUSERDATA; }
    bool IsInteger() const;
    explicit operator bool() const { return !IsNil(); }
    std::string TypeName() const;
    // False once the state is closed (a non-empty reference outliving its state).
    bool StateAlive() const { return mHolder && !mHolder->core->closed; }

    // Pushes the value (nil when empty). Main thread only.
    void Push(lua_State* L) const {
        if (!mHolder) {
            lua_pushnil(L);
            return;
        }
        if (mHolder->core->closed) [[unlikely]] ThrowClosed();
        lua_rawgeti(L, LUA_REGISTRYINDEX, mHolder->ref);
    }
    void Push() const { Push(L()); }
    // The state of a non-empty reference whose state is open (throws LuaError otherwise).
    lua_State* LiveState() const {
        if (!mHolder || !mHolder->core->L) [[unlikely]] ThrowNoState();
        if (mHolder->core->closed) [[unlikely]] ThrowClosed();
        return mHolder->core->L;
    }
    // The state core of a non-empty reference whose state is open (throws LuaError otherwise).
    detail::StateCore& LiveCore() const {
        if (!mHolder || !mHolder->core->call) [[unlikely]] ThrowNotLive();  // no call thread once closing
        return *mHolder->core;
    }
    lua_State* L() const {
        if (!mHolder || !mHolder->core->L) [[unlikely]] ThrowNoState();
        return mHolder->core->L;
    }
    // Converts the value (Stack<T> rules; throws ArgError/LuaError on a mismatch).
    template <class T> T As() const;

    // Identity of a table, function, userdata or thread: the same value always gives the same number
    // for as long as it lives. 0 for other values.
    long long Id() const;
    // Same table/function/userdata, or raw-equal plain values.
    bool operator==(const LuaRef& o) const;
    // The registry slot (for diagnostics).
    int RegistryRef() const { return mHolder ? mHolder->ref : LUA_NOREF; }

protected:
    [[noreturn]] static void ThrowClosed();
    [[noreturn]] static void ThrowNoState();
    [[noreturn]] void ThrowNotLive() const;
    std::shared_ptr<detail::RefHolder> mHolder;
};

class LuaTable : public LuaRef {
public:
    LuaTable() = default;
    explicit LuaTable(LuaRef r) : LuaRef(std::move(r)) {}

    // t[key] honouring metatables (Raw*: without). Throws LuaError when a metamethod fails.
    template <class T = LuaRef, class K> T Get(const K& key) const;
    template <class K, class V> void Set(const K& key, V&& value) const;
    template <class T = LuaRef, class K> T RawGet(const K& key) const;
    template <class K, class V> void RawSet(const K& key, V&& value) const;
    // Raw length (#t without __len).
    size_t Length() const;
    // Calls fn(key, value) for every pair (lua_next order).
    void ForEach(const std::function<void(const LuaRef& key, const LuaRef& value)>& fn) const;
    // setmetatable(t, meta) (an empty meta removes it).
    void SetMetatable(const LuaTable& meta) const;
    // t:name(args...): the field read as scripts read it, then called with the table first, in one protected
    // call. Throws LuaError ("no such function <name>" when the field is not a function).
    template <class R = void, class... A> R CallMethod(const char* name, A&&... args) const;
};

class LuaFunction : public LuaRef {
public:
    LuaFunction() = default;
    explicit LuaFunction(LuaRef r) : LuaRef(std::move(r)) {}

    // Calls through lua_pcall; R = void, one value, or std::tuple<...> of several. Throws LuaError.
    template <class R = void, class... A> R Call(A&&... args) const;
    template <class R = void, class... A> R operator()(A&&... args) const { return Call<R>(std::forward<A>(args)...); }
    // A host callable of any signature calling this function.
    template <class Sig> std::function<Sig> As() const;
};

// Every remaining argument of a host function (last parameter), or several values to pass on.
struct VarArgs {
    std::vector<LuaRef> values;
    size_t size() const { return values.size(); }
    bool empty() const { return values.empty(); }
    const LuaRef& operator[](size_t i) const { return values[i]; }
};

}  // namespace Engine::Lua

template <>
struct std::hash<Engine::Lua::LuaRef> {
    size_t operator()(const Engine::Lua::LuaRef& r) const noexcept { return std::hash<long long>()(r.Id()); }
};
template <>
struct std::hash<Engine::Lua::LuaTable> {
    size_t operator()(const Engine::Lua::LuaTable& r) const noexcept { return std::hash<long long>()(r.Id()); }
};
template <>
struct std::hash<Engine::Lua::LuaFunction> {
    size_t operator()(const Engine::Lua::LuaFunction& r) const noexcept { return std::hash<long long>()(r.Id()); }
};
