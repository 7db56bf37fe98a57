/*
 * Converts std::vector<T> to and from Lua and gives scripts a List class for each element type in
 * use. Push moves its copy into a shared box, and EnsureList declares the class on first need,
 * wiring in the templated List functions and a few lambdas. Get goes the other way and builds a
 * new vector from such a box or from a Lua table. Lists count from 0 and Lua sequences from 1, so
 * ToTable and Get shift between the two.
 */
#pragma once
// Host arrays and lists (std::vector<T>) in Lua: a script-owned copy with `Count`/`Length`, 0-based
// `list[i]` reads and writes, `#list`, `pairs(list)` (index, value from 0), Get/Set/Add/Clear/ToTable.
// A Lua sequence table ({1, 2, 3}) is accepted wherever a list is expected.
#include <vector>

#include "platform/lua/LuaBind.h"

namespace Engine::Lua {
namespace detail {

// Returns a checked 0-based index or raises a Lua error. Negative values are refused before the
// cast to size_t, which would turn them into huge ones. With 3 elements 0 to 2 pass, and 3 passes
// only when allowEnd is set.
template <class T>
size_t ListIndex(lua_State* L, const std::vector<T>& v, int idx, bool allowEnd) {
    int isInt = 0;
    lua_Integer i = lua_tointegerx(L, idx, &isInt);
    // lua_tointegerx also takes values that convert exactly, so 2.0 and "2" are accepted and 2.5
    // is not.
    if (!isInt) luaL_error(L, "list index must be an integer");
    if (i < 0 || static_cast<size_t>(i) > v.size() || (!allowEnd && static_cast<size_t>(i) == v.size()))
        luaL_error(L, "index %d out of range (Count %d)", static_cast<int>(i), static_cast<int>(v.size()));
    return static_cast<size_t>(i);
}

template <class T>
void PushElement(lua_State* L, const std::vector<T>& v, size_t i) {
    // std::vector<bool> yields a proxy object and not a bool, so its elements are pushed directly.
    if constexpr (std::is_same_v<T, bool>) lua_pushboolean(L, v[i]);
    else PushValues(L, v[i]);
}

// The list at 1, checked (the iterator and metamethods can be called with anything).
template <class T>
std::vector<T>& ListSelf(lua_State* L, const char* where) {
    return *static_cast<std::vector<T>*>(CheckSelf(L, 1, typeid(std::vector<T>), where)->Ptr());
}

template <class T>
int ListGet(lua_State* L) {
    auto& v = ListSelf<T>(L, "List.Get");
    PushElement(L, v, ListIndex(L, v, 2, false));
    return 1;
}

template <class T>
int ListSet(lua_State* L) {
    auto& v = ListSelf<T>(L, "List.Set");
    size_t i = ListIndex(L, v, 2, false);
    std::string message;
    try {
        v[i] = Stack<T>::Get(L, 3);
        return 0;
    } catch (const std::exception& e) {
        message = std::string("bad list element (") + e.what() + ")";
    }
    // Raised after the catch block has ended, so the C++ exception is finished with before
    // lua_error leaves the function.
    lua_pushlstring(L, message.data(), message.size());
    return lua_error(L);
}

template <class T>
int ListLen(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(ListSelf<T>(L, "List.__len").size()));
    return 1;
}

template <class T>
int ListNext(lua_State* L) {
    auto& v = ListSelf<T>(L, "List.next");
    // The control value is the previous index. With 2 elements -1 leads to 0, 0 to 1, and 1 to 2,
    // which is past the end, so nothing is returned and the loop stops. The size is read again at
    // each step.
    lua_Integer i = lua_tointeger(L, 2) + 1;
    if (i < 0 || static_cast<size_t>(i) >= v.size()) return 0;
    lua_pushinteger(L, i);
    PushElement(L, v, static_cast<size_t>(i));
    return 2;
}

template <class T>
int ListPairs(lua_State* L) {
    // Called only for its type check, so a wrong argument fails here and not at the first step.
    ListSelf<T>(L, "List.__pairs");
    lua_pushcfunction(L, &ListNext<T>);
    lua_pushvalue(L, 1);
    // Starting at -1 makes the first step of ListNext land on index 0.
    lua_pushinteger(L, -1);
    return 3;
}

template <class T>
ClassInfo* EnsureList(lua_State* L) {
    using V = std::vector<T>;
    ClassRegistry& reg = ClassRegistry::Of(L);
    // Pushing a list comes through here each time, so a class that is already declared is returned
    // without being built again.
    if (ClassInfo* c = reg.Find(typeid(V))) return c;
    StackGuard g(L);
    std::string element = std::is_same_v<T, std::string> ? std::string("string") : DemangleShort(typeid(T));
    ClassInfo* c = reg.Declare(L, typeid(V), "List<" + element + ">", false, false);
    c->indexGet = &ListGet<T>;
    c->indexSet = &ListSet<T>;
    auto count = [](const V& v) { return static_cast<lua_Integer>(v.size()); };
    reg.AddProperty(c, "Count", std::make_unique<PropertyAccessor<V, decltype(count), std::nullptr_t>>(count, nullptr, false), false);
    reg.AddProperty(c, "Length", std::make_unique<PropertyAccessor<V, decltype(count), std::nullptr_t>>(count, nullptr, false), false);
    reg.AddMethod(L, c, "Get", false, std::make_unique<RawOverload>(&ListGet<T>));
    reg.AddMethod(L, c, "Set", false, std::make_unique<RawOverload>(&ListSet<T>));
    auto add = [](V& v, const T& x) { v.push_back(x); };
    reg.AddMethod(L, c, "Add", false, std::make_unique<MethodOverload<V, decltype(add)>>(add));
    auto clear = [](V& v) { v.clear(); };
    reg.AddMethod(L, c, "Clear", false, std::make_unique<MethodOverload<V, decltype(clear)>>(clear));
    auto toTable = [](V& v, lua_State* s) {
        lua_createtable(s, static_cast<int>(v.size()), 0);
        for (size_t i = 0; i < v.size(); ++i) {
            PushElement(s, v, i);
            // Element 0 goes to table slot 1, so the result is an ordinary Lua sequence.
            lua_rawseti(s, -2, static_cast<lua_Integer>(i + 1));
        }
        return LuaRef::FromStack(s, -1);
    };
    reg.AddMethod(L, c, "ToTable", false, std::make_unique<MethodOverload<V, decltype(toTable)>>(toTable));
    // The length and pairs hooks go straight into the class metatable, which the stack guard takes
    // off the stack on return.
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->metatableRef);
    lua_pushcfunction(L, &ListLen<T>);
    lua_setfield(L, -2, "__len");
    lua_pushcfunction(L, &ListPairs<T>);
    lua_setfield(L, -2, "__pairs");
    return c;
}

}  // namespace detail

// Publishes nothing; makes pointers to host lists (std::vector<T>*) pushable.
template <class T>
void RegisterList(LuaState& state) {
    detail::EnsureList<T>(state.L());
}

template <class T>
struct Stack<std::vector<T>> {
    using V = std::vector<T>;
    // The vector is taken by value, so changes a script makes to its list do not reach the host's
    // own vector. The class has to exist before the pointer is pushed.
    static void Push(lua_State* L, V v) {
        detail::EnsureList<T>(L);
        auto sp = std::make_shared<V>(std::move(v));
        detail::PushPointer(L, sp.get(), detail::BoxKind::Shared, sp);
    }
    static V Get(lua_State* L, int idx) {
        if (lua_istable(L, idx)) {
            V out;
            // The raw length ignores any __len metamethod.
            const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, idx));
            out.reserve(static_cast<size_t>(n));
            for (lua_Integer i = 1; i <= n; ++i) {
                lua_rawgeti(L, idx, i);
                try {
                    out.push_back(Stack<T>::Get(L, lua_gettop(L)));
                } catch (const ArgError& e) {
                    // The inner error names the element's temporary stack slot, so it is rethrown
                    // against the list argument itself; a bad third element reads "element 3:
                    // ...".
                    throw ArgError(idx, "element " + std::to_string(i) + ": " + e.what());
                }
                lua_pop(L, 1);
            }
            return out;
        }
        if (detail::Box* b = detail::ToBox(L, idx); b && b->cls->type == std::type_index(typeid(V)))
            return *static_cast<V*>(b->Ptr());
        detail::TypeError(L, idx, "list");
    }
    // Ranks an exact host list (2) above a plain table (1). Table elements are not examined here,
    // so a table with wrong elements still matches and fails later in Get.
    static int Match(lua_State* L, int idx) {
        if (lua_istable(L, idx)) return 1;
        detail::Box* b = detail::ToBox(L, idx);
        return b && b->cls->type == std::type_index(typeid(V)) ? 2 : 0;
    }
};

}  // namespace Engine::Lua
