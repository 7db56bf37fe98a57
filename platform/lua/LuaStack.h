/*
 * Converts values between C++ and Lua through Stack<T> specialisations chosen at compile time, and
 * builds protected host-to-script calls on them. Values go out through PushValues, which spreads
 * tuples and VarArgs and picks between pushing an object and a copy. Host classes pass through
 * PushPointer and ToPointer, which rely on the state's ClassRegistry and on the Box inside the
 * userdata. A failed read throws ArgError with the stack slot, and ReadResults rewrites that as a
 * LuaError with a result number. Calls on LuaFunction and LuaTable check the reference with
 * LiveCore, then ProtectedCall chooses the thread, pushes, calls and reads back.
 */
#pragma once
// Conversions between C++ values and Lua values: Stack<T>::Push / Get / Match.
// Match scores a Lua argument for overload selection: 0 = not accepted, 1 = converts, 2 = exact.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/Object.h"
#include "platform/lua/LuaClass.h"
#include "platform/lua/LuaRef.h"
#include "platform/lua/LuaState.h"

namespace Engine::Lua {

// A pure out parameter of a host function (`Out<T>&`): not taken from the script, returned as an
// extra result. A plain `T&` (non-class T) is a ref parameter: taken from the script and returned.
template <class T>
struct Out {
    // Value-initialised, so a host function that leaves it unassigned still returns a defined
    // value, such as 0 for a number.
    T value{};
    Out& operator=(T v) {
        value = std::move(v);
        return *this;
    }
    T& operator*() { return value; }
    T* operator->() { return &value; }
};

// Host classes and value types; specialised below for everything else.
template <class T, class Enable = void>
struct Stack;

namespace detail {

// Both throw ArgError carrying idx. ReadResults subtracts its first slot from that number, so idx
// must be counted from the bottom of the stack, not from the top.
[[noreturn]] void TypeError(lua_State* L, int idx, const char* expected);
[[noreturn]] void RangeError(int idx, const char* type);
std::string ToStringCopy(lua_State* L, int idx);

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsTuple : std::false_type {};
template <class... T> struct IsTuple<std::tuple<T...>> : std::true_type {};
template <class T> struct IsOut : std::false_type {};
template <class T> struct IsOut<Out<T>> : std::true_type {};

// Types converted by value (not host classes), so `T&` of them is a ref parameter.
template <class T>
constexpr bool IsPlainValue = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>;

// Pushes x as as many values as it holds (tuples and VarArgs spread); returns the count.
template <class T>
int PushValues(lua_State* L, T&& x);

// ---- host objects -------------------------------------------------------------------------------

template <class T>
ClassInfo* ClassFor(lua_State* L) {
    return ClassRegistry::Of(L).RequireOf<T>();
}

// Pushes p as its most-derived registered class; the same object gives the same userdata.
// `fresh`: the object was just made (a copy or a constructor's), so no userdata can exist for it yet.
template <class T>
void PushPointer(lua_State* L, T* cp, BoxKind kind, std::shared_ptr<void> owner = {}, bool fresh = false) {
    using U = std::remove_const_t<T>;
    // The box stores a plain void*, so const is dropped here; lookups use U for the same reason.
    U* p = const_cast<U*>(cp);
    if (!p) {
        lua_pushnil(L);
        return;
    }
    ClassRegistry& reg = ClassRegistry::Of(L);
    const ClassInfo* cls = nullptr;
    void* ptr = nullptr;
    const void* identity = p;
    if constexpr (std::is_polymorphic_v<U>) {
        // Yields the start of the complete object, so pointers to different bases of one object
        // share one identity. If the object starts at address 1000 and p is its second base at
        // 1016, the identity is 1000.
        identity = dynamic_cast<const void*>(p);
        if (const ClassInfo* exact = reg.Find(typeid(*p))) {
            cls = exact;
            ptr = const_cast<void*>(identity);  // the complete object is exactly that class
        }
    }
    if (!cls) {
        if constexpr (std::is_base_of_v<Object, U>) {
            // An unpublished engine type shows as its deepest published base.
            if (!reg.FindOf<U>()) {
                // cls and ptr must change together: the cast to Object* can shift the address, and
                // Descend takes both by reference so that the pointer keeps matching the class.
                cls = reg.Require(typeid(Object));
                ptr = static_cast<void*>(static_cast<Object*>(p));
                ClassRegistry::Descend(cls, ptr);
            }
        }
    }
    if (!cls) {
        // The static type is the starting point when the runtime type is not registered. A type
        // without virtual functions stays at U, since it carries no runtime type to descend by.
        cls = reg.RequireOf<U>();
        ptr = static_cast<void*>(p);
        if constexpr (std::is_polymorphic_v<U>) ClassRegistry::Descend(cls, ptr);
    }
    std::shared_ptr<ObjectLife> life;
    if constexpr (std::is_base_of_v<Object, U>) {
        // Objects are tracked by their life record whatever kind the caller passed, which is what
        // lets ToPointer answer null after the object is destroyed.
        life = static_cast<const Object*>(p)->Life();
        kind = BoxKind::Engine;
    }
    reg.PushBox(L, cls, ptr, identity, kind, std::move(owner), std::move(life), fresh);
}

// The T* held by the userdata at idx. Null for nil and for destroyed engine objects; throws when the
// value is of another kind.
template <class T>
T* ToPointer(lua_State* L, int idx, bool* matched = nullptr) {
    // Assumes a match until the end of the function. The early returns for nil and for a destroyed
    // object therefore report a match together with a null pointer.
    if (matched) *matched = true;
    if (lua_isnoneornil(L, idx)) return nullptr;
    Box* b = ToBox(L, idx);
    if (b) {
        if (!b->Alive()) return nullptr;
        ExposeBox(L, idx, b);
        ClassRegistry& reg = ClassRegistry::Of(L);
        // A registered T is matched through its class alone: the same class needs no cast, and a
        // derived one goes through its CastPath, which turns the stored pointer into a T*. The
        // branches after this one are tried only when T itself is not registered.
        if (const ClassInfo* target = reg.FindOf<T>()) {
            if (b->cls == target) return static_cast<T*>(b->Ptr());
            if (const CastPath* p = b->cls->PathTo(target)) return static_cast<T*>(p->Apply(b->Ptr()));
        } else if constexpr (std::is_same_v<T, Waitable>) {
            // With no class entry to build a path to, the object's own class supplies the
            // conversion if it has one.
            if (b->cls->asWaitable) return b->cls->asWaitable(b->Ptr());
        } else if constexpr (std::is_base_of_v<Object, T> && std::is_polymorphic_v<T>) {
            // Only Engine boxes are known to hold an Object, and dynamic_cast needs that typed
            // pointer; the box's own void* could not be cast this way.
            if (b->kind == BoxKind::Engine) {
                if (T* t = dynamic_cast<T*>(b->Life()->object)) return t;
            }
        }
    }
    // With matched given, a mismatch is an answer and not an error, so MatchPointer can probe
    // overloads without exceptions.
    if (matched) {
        *matched = false;
        return nullptr;
    }
    // An unregistered T is named by its C++ type. The temporary string lives until the whole call
    // expression ends, by which time TypeError has copied the name into its exception.
    const ClassInfo* known = ClassRegistry::Of(L).Find(typeid(T));
    TypeError(L, idx, known ? known->path.c_str() : DemangleShort(typeid(T)).c_str());
}

template <class T>
int MatchPointer(lua_State* L, int idx) {
    // nil is accepted as a null pointer but scores below a real object. A destroyed object still
    // scores 2, because ToPointer counts it as matched.
    if (lua_isnoneornil(L, idx)) return 1;
    bool ok = false;
    ToPointer<T>(L, idx, &ok);
    return ok ? 2 : 0;
}

// Declared ahead because LuaFunction::As names it; the definition has to be visible where As is
// instantiated.
template <class Sig> struct FunctionFrom;

// Optional table form of value types ({x=1, y=2} or {1, 2}).
template <class T> struct ValueTable {
    // A specialisation that sets enabled must also provide Read(L, idx), which Stack<T>::Get calls
    // for a table argument.
    static constexpr bool enabled = false;
};

}  // namespace detail

// ---- primitives ---------------------------------------------------------------------------------

template <>
struct Stack<bool> {
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    // Follows Lua truthiness: nil and a missing argument give false, while 0 and "" give true.
    // Match is stricter and scores numbers and strings 0, so they do not select a bool overload.
    static bool Get(lua_State* L, int idx) { return lua_toboolean(L, idx); }
    static int Match(lua_State* L, int idx) {
        // LUA_TNONE is -1 and LUA_TNIL is 0, so the <= test covers a missing argument as well as
        // nil.
        int t = lua_type(L, idx);
        return t == LUA_TBOOLEAN ? 2 : (t <= LUA_TNIL ? 1 : 0);
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Push(lua_State* L, T v) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(lua_Integer)) {
            // A value above the largest lua_Integer would wrap to a negative number. It is pushed
            // as a float instead: 2^63 arrives as about 9.22e18 and not as -2^63.
            if (v > static_cast<T>(std::numeric_limits<lua_Integer>::max())) {
                lua_pushnumber(L, static_cast<lua_Number>(v));
                return;
            }
        }
        lua_pushinteger(L, static_cast<lua_Integer>(v));
    }
    static T Get(lua_State* L, int idx) {
        lua_Integer i;
        if (lua_isinteger(L, idx)) [[likely]] {
            i = lua_tointegerx(L, idx, nullptr);
        } else {
            // Tests the type and not lua_isnumber, which would also accept a string such as "12".
            if (lua_type(L, idx) != LUA_TNUMBER) detail::TypeError(L, idx, "number");
            // A float converts with its fraction dropped (toward zero).
            lua_Number d = std::trunc(lua_tonumber(L, idx));
            // The test is negated so that NaN, which fails both comparisons, is refused too. The
            // upper bound is strict because 2^63 is representable as a double but does not fit
            // lua_Integer. The cast below would be undefined outside this range.
            if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) detail::RangeError(idx, TypeLabel());
            i = static_cast<lua_Integer>(d);
        }
        if constexpr (std::is_unsigned_v<T>) {
            // The sign is tested before the upper limit. For uint8, 255.9 has become 255 and
            // passes, 256 is out of range, and -1 stops here. A 64-bit unsigned type needs no
            // upper test, since a non-negative lua_Integer fits.
            if (i < 0) detail::RangeError(idx, TypeLabel());
            if constexpr (sizeof(T) < sizeof(lua_Integer))
                if (i > static_cast<lua_Integer>(std::numeric_limits<T>::max())) detail::RangeError(idx, TypeLabel());
        } else if constexpr (sizeof(T) < sizeof(lua_Integer)) {
            // Only types narrower than lua_Integer need this; for int8, 127 passes and 128 throws.
            if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max())
                detail::RangeError(idx, TypeLabel());
        }
        return static_cast<T>(i);
    }
    // Looks at the kind of number and not at its size: 300 scores 2 for uint8, and Get then throws
    // the range error.
    static int Match(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TNUMBER) return 0;
        return lua_isinteger(L, idx) ? 2 : 1;
    }
    static const char* TypeLabel() {
        if constexpr (std::is_unsigned_v<T>) {
            switch (sizeof(T)) { case 1: return "uint8"; case 2: return "uint16"; case 4: return "uint32"; default: return "uint64"; }
        } else {
            switch (sizeof(T)) { case 1: return "int8"; case 2: return "int16"; case 4: return "int32"; default: return "int64"; }
        }
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static T Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TNUMBER) detail::TypeError(L, idx, "number");
        return static_cast<T>(lua_tonumber(L, idx));
    }
    // Scores mirror those of the integer types, so between int and double overloads 3 prefers int
    // and 3.0 prefers double.
    static int Match(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TNUMBER) return 0;
        return lua_isinteger(L, idx) ? 1 : 2;
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static void Push(lua_State* L, T v) { Stack<U>::Push(L, static_cast<U>(v)); }
    // Only the range of the underlying type is checked; a number that names no enumerator still
    // converts.
    static T Get(lua_State* L, int idx) { return static_cast<T>(Stack<U>::Get(L, idx)); }
    static int Match(lua_State* L, int idx) { return Stack<U>::Match(L, idx); }
};

template <>
struct Stack<std::string> {
    static void Push(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }
    static std::string Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TSTRING) {
            size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            return std::string(s, len);
        }
        // Goes through a copy so that a numeric argument stays a number in its slot, for instance
        // when another overload or a later read looks at it.
        if (t == LUA_TNUMBER) return detail::ToStringCopy(L, idx);
        detail::TypeError(L, idx, "string");
    }
    static int Match(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TSTRING ? 2 : (t == LUA_TNUMBER ? 1 : 0);
    }
};

// Valid only while the value stays on the stack (host function arguments).
template <>
struct Stack<std::string_view> {
    static void Push(lua_State* L, std::string_view s) { lua_pushlstring(L, s.data(), s.size()); }
    static std::string_view Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) detail::TypeError(L, idx, "string");
        size_t len = 0;
        // A number is converted to a string in its own stack slot, which gives the view memory
        // that lasts as long as the slot: after the call, 12 has become "12" there.
        const char* s = lua_tolstring(L, idx, &len);
        return std::string_view(s, len);
    }
    static int Match(lua_State* L, int idx) { return Stack<std::string>::Match(L, idx); }
};

template <>
struct Stack<const char*> {
    static void Push(lua_State* L, const char* s) {
        if (s) lua_pushstring(L, s); else lua_pushnil(L);
    }
    static const char* Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        int t = lua_type(L, idx);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) detail::TypeError(L, idx, "string");
        // The length is lost, so a string with an embedded zero byte looks shorter to code that
        // reads up to the terminator.
        return lua_tostring(L, idx);
    }
    static int Match(lua_State* L, int idx) { return lua_isnoneornil(L, idx) ? 1 : Stack<std::string>::Match(L, idx); }
};
template <size_t N>
struct Stack<char[N]> {
    // Push only: literals go to scripts but are not a type to read back. The text ends at the
    // first zero byte.
    static void Push(lua_State* L, const char* s) { lua_pushstring(L, s); }
};

template <>
struct Stack<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
    static std::nullptr_t Get(lua_State*, int) { return nullptr; }
    // nil scores 2 here and 1 for a raw pointer, so passing nil prefers the nullptr_t overload.
    static int Match(lua_State* L, int idx) { return lua_isnoneornil(L, idx) ? 2 : 0; }
};
template <>
struct Stack<std::monostate> {
    static void Push(lua_State* L, std::monostate) { lua_pushnil(L); }
    static std::monostate Get(lua_State*, int) { return {}; }
    static int Match(lua_State* L, int idx) { return lua_isnoneornil(L, idx) ? 2 : 0; }
};

// Byte arrays are Lua strings, binary-safe.
template <>
struct Stack<std::vector<uint8_t>> {
    static void Push(lua_State* L, const std::vector<uint8_t>& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static std::vector<uint8_t> Get(lua_State* L, int idx) {
        // Numbers are refused, unlike for std::string, so 12 is not silently taken as the two
        // bytes "12".
        if (lua_type(L, idx) != LUA_TSTRING) detail::TypeError(L, idx, "string (bytes)");
        size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(s), reinterpret_cast<const uint8_t*>(s) + len);
    }
    static int Match(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING ? 2 : 0; }
};

template <class T>
struct Stack<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v) detail::PushValues(L, *v); else lua_pushnil(L);
    }
    static std::optional<T> Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return Stack<T>::Get(L, idx);
    }
    // nil is an exact match for an optional and outranks the score of 1 that pointers, tables and
    // functions give it.
    static int Match(lua_State* L, int idx) { return lua_isnoneornil(L, idx) ? 2 : Stack<T>::Match(L, idx); }
};

// Untyped values: pushed by the alternative held, read as the best-matching alternative.
template <class... Ts>
struct Stack<std::variant<Ts...>> {
    using V = std::variant<Ts...>;
    static void Push(lua_State* L, const V& v) {
        std::visit([L](const auto& x) { detail::PushValues(L, x); }, v);
    }
    static V Get(lua_State* L, int idx) {
        int best = 0;
        // Needs a default-constructible variant, which means its first alternative must be
        // default-constructible.
        V out;
        bool set = false;
        (TryOne<Ts>(L, idx, best, out, set), ...);
        if (!set) detail::TypeError(L, idx, "a supported value");
        return out;
    }
    static int Match(lua_State* L, int idx) {
        int best = 0;
        ((best = std::max(best, Stack<Ts>::Match(L, idx))), ...);
        return best;
    }

private:
    template <class A>
    static void TryOne(lua_State* L, int idx, int& best, V& out, bool& set) {
        int m = Stack<A>::Match(L, idx);
        // Strictly greater, so the earlier alternative wins a tie. For variant<int, double>, 3
        // scores 2 then 1 and stays int; 2.5 scores 1 and is first read as int 2, then scores 2
        // and is replaced by double 2.5.
        if (m > best) {
            best = m;
            out = Stack<A>::Get(L, idx);
            set = true;
        }
    }
};

// ---- references --------------------------------------------------------------------------------

template <>
struct Stack<LuaRef> {
    static void Push(lua_State* L, const LuaRef& r) { r.Push(L); }
    static LuaRef Get(lua_State* L, int idx) { return LuaRef::FromStack(L, idx); }
    // Accepts anything, even a missing argument, but with the lowest accepting score, so an
    // overload with a fitting specific type is preferred.
    static int Match(lua_State*, int) { return 1; }
};
template <>
struct Stack<LuaTable> {
    static void Push(lua_State* L, const LuaTable& r) { r.Push(L); }
    // nil or a missing argument gives an empty LuaTable and not an error, so callers test it
    // before use; operations that need the state throw on an empty one.
    static LuaTable Get(lua_State* L, int idx) {
        if (!lua_isnoneornil(L, idx) && !lua_istable(L, idx)) detail::TypeError(L, idx, "table");
        return LuaTable(LuaRef::FromStack(L, idx));
    }
    static int Match(lua_State* L, int idx) { return lua_istable(L, idx) ? 2 : (lua_isnoneornil(L, idx) ? 1 : 0); }
};
template <>
struct Stack<LuaFunction> {
    static void Push(lua_State* L, const LuaFunction& r) { r.Push(L); }
    static LuaFunction Get(lua_State* L, int idx) {
        // Tests for a real function, Lua or C. A table that is callable through __call is refused.
        if (!lua_isnoneornil(L, idx) && !lua_isfunction(L, idx)) detail::TypeError(L, idx, "function");
        return LuaFunction(LuaRef::FromStack(L, idx));
    }
    static int Match(lua_State* L, int idx) {
        return lua_isfunction(L, idx) ? 2 : (lua_isnoneornil(L, idx) ? 1 : 0);
    }
};

// ---- host objects -------------------------------------------------------------------------------

// Raw pointers: engine objects are weak, other objects are borrowed (the host keeps them alive).
template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
    // Borrowed is only the request: PushPointer changes it to Engine for classes derived from
    // Object.
    static void Push(lua_State* L, T* p) { detail::PushPointer(L, p, detail::BoxKind::Borrowed); }
    static T* Get(lua_State* L, int idx) { return detail::ToPointer<std::remove_const_t<T>>(L, idx); }
    static int Match(lua_State* L, int idx) { return detail::MatchPointer<std::remove_const_t<T>>(L, idx); }
};

// Shared ownership (objects scripts create or host factories hand over).
template <class T>
struct Stack<std::shared_ptr<T>> {
    static void Push(lua_State* L, const std::shared_ptr<T>& p) {
        // The casts erase the type and const but keep the same control block, so the box shares
        // ownership and the object is later deleted as its original type.
        detail::PushPointer(L, p.get(), detail::BoxKind::Shared, std::const_pointer_cast<void>(std::static_pointer_cast<const void>(p)));
    }
    static std::shared_ptr<T> Get(lua_State* L, int idx) {
        // ToPointer does the type check and any cast to a base. A non-null p also proves that idx
        // holds a box, which is why b is used without a test.
        T* p = detail::ToPointer<std::remove_const_t<T>>(L, idx);
        if (!p) return nullptr;
        detail::Box* b = detail::ToBox(L, idx);
        if (b->kind != detail::BoxKind::Shared) detail::TypeError(L, idx, "a script-owned object");
        // Shares the owner's reference count while pointing at p, which may be a base part of the
        // owned object at another address.
        return std::shared_ptr<T>(b->owner, p);
    }
    static int Match(lua_State* L, int idx) { return detail::MatchPointer<std::remove_const_t<T>>(L, idx); }
};

namespace detail {
// A script-owned object a constructor just made (pushed without looking for an existing userdata).
template <class T> struct Fresh {
    std::shared_ptr<T> object;
};
}  // namespace detail

template <class T>
struct Stack<detail::Fresh<T>> {
    static void Push(lua_State* L, detail::Fresh<T> f) {
        // Read before the call, since arguments are evaluated in no fixed order and the move could
        // empty f.object first.
        T* raw = f.object.get();
        detail::PushPointer(L, raw, detail::BoxKind::Shared, std::move(f.object), true);
    }
};

template <class T>
struct Stack<Ref<T>> {
    // Passes no owner: the userdata follows the object's life record and does not add a share of
    // its own.
    static void Push(lua_State* L, const Ref<T>& r) { detail::PushPointer(L, r.get(), detail::BoxKind::Engine); }
    static Ref<T> Get(lua_State* L, int idx) { return Ref<T>(detail::ToPointer<T>(L, idx)); }
    static int Match(lua_State* L, int idx) { return detail::MatchPointer<T>(L, idx); }
};

// Host classes by value: value types are copied into the userdata; other classes into a shared copy.
template <class T, class Enable>
struct Stack {
    // The primary template catches whatever no specialisation took, so an unsupported non-class
    // type stops here at compile time with a readable message.
    static_assert(std::is_class_v<T>, "no Lua conversion for this type");
    // PushValues looks for this member to tell host classes from specialised types such as
    // std::string when it gets a non-const reference.
    static constexpr bool kHostClass = true;
    static void Push(lua_State* L, const T& v) {
        if constexpr (std::is_base_of_v<Object, T>) {
            // An Object is never copied to Lua, even through this by-value path; the script gets
            // the object at this address.
            detail::PushPointer(L, &v, detail::BoxKind::Engine);
        } else {
            detail::ClassInfo* cls = detail::ClassFor<T>(L);
            if (cls->valueType) {
                // PushValueBox returns the storage inside the new userdata, and placement new
                // builds the copy there, so no separate allocation holds it.
                new (detail::ClassRegistry::Of(L).PushValueBox(L, cls)) T(v);
            } else if constexpr (std::is_copy_constructible_v<T>) {
                // The copy was just made, so fresh is true and PushPointer need not look for an
                // existing userdata.
                auto sp = std::make_shared<T>(v);
                T* raw = sp.get();
                detail::PushPointer(L, raw, detail::BoxKind::Shared, std::move(sp), true);
            } else {
                throw std::logic_error("cannot copy " + cls->path + " to Lua");
            }
        }
    }
    static void Push(lua_State* L, T&& v) {
        // Objects are pushed by identity, and types that cannot be moved have nothing to gain
        // here; both fall back to the const overload below.
        if constexpr (!std::is_base_of_v<Object, T> && std::is_move_constructible_v<T>) {
            detail::ClassInfo* cls = detail::ClassFor<T>(L);
            if (cls->valueType) {
                new (detail::ClassRegistry::Of(L).PushValueBox(L, cls)) T(std::move(v));
            } else {
                auto sp = std::make_shared<T>(std::move(v));
                T* raw = sp.get();
                detail::PushPointer(L, raw, detail::BoxKind::Shared, std::move(sp), true);
            }
        } else {
            Push(L, static_cast<const T&>(v));
        }
    }
    // Returns a copy, so later changes do not reach the script's object. nil and destroyed objects
    // leave p null and raise a type error, because there is nothing to copy.
    static T Get(lua_State* L, int idx)
        requires std::is_copy_constructible_v<T>
    {
        if constexpr (detail::ValueTable<T>::enabled) {
            if (lua_istable(L, idx)) return detail::ValueTable<T>::Read(L, idx);
        }
        T* p = detail::ToPointer<T>(L, idx);
        if (!p) detail::TypeError(L, idx, detail::ClassFor<T>(L)->path.c_str());
        return *p;
    }
    static int Match(lua_State* L, int idx) {
        if constexpr (detail::ValueTable<T>::enabled) {
            // A table scores 1 so that an overload taking the table itself, which scores 2, wins
            // over converting it.
            if (lua_istable(L, idx)) return 1;
        }
        // By value there must be an object, so nil is refused here although MatchPointer alone
        // would accept it as a null pointer.
        if (lua_isnoneornil(L, idx)) return 0;
        return detail::MatchPointer<T>(L, idx);
    }
};

namespace detail {

template <class T>
int PushValues(lua_State* L, T&& x) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, VarArgs>) {
        // The number of values is known only at run time and may exceed the free slots Lua
        // guarantees. An empty VarArgs pushes nothing and returns 0, not a nil.
        luaL_checkstack(L, static_cast<int>(x.values.size()) + LUA_MINSTACK, "too many values");
        for (auto& v : x.values) v.Push(L);
        return static_cast<int>(x.values.size());
    } else if constexpr (IsTuple<D>::value) {
        // The fold runs left to right, keeping the element order, and recursion flattens nested
        // tuples: tuple<int, tuple<int, int>> pushes 3 values and returns 3.
        return std::apply([L](auto&&... e) {
            int n = 0;
            ((n += PushValues(L, std::forward<decltype(e)>(e))), ...);
            return n;
        }, std::forward<T>(x));
    } else if constexpr (std::is_array_v<std::remove_reference_t<T>>) {
        lua_pushstring(L, x);
        return 1;
    } else if constexpr (std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>> &&
                         requires { Stack<D>::kHostClass; }) {
        // A host object returned by non-const reference is the object itself (borrowed), except values.
        if constexpr (std::is_base_of_v<Object, D>) PushPointer(L, &x, BoxKind::Engine);
        else if (ClassFor<D>(L)->valueType) Stack<D>::Push(L, static_cast<const D&>(x));
        else PushPointer(L, &x, BoxKind::Borrowed);
        return 1;
    } else if constexpr (std::is_pointer_v<D> && !std::is_same_v<D, const char*>) {
        // const is stripped from the pointee so that T* and const T* use the same Stack
        // specialisation; const char* is left out because it is text.
        Stack<std::add_pointer_t<std::remove_const_t<std::remove_pointer_t<D>>>>::Push(L, x);
        return 1;
    } else {
        // Forwarding keeps the value category, so a temporary host object reaches the moving Push
        // and an lvalue the copying one.
        Stack<D>::Push(L, std::forward<T>(x));
        return 1;
    }
}

template <class R>
constexpr int ResultCount() {
    // This count is passed to lua_pcall, which pads or cuts the results to fit: tuple<int, bool>
    // asks for 2, so a script returning one value supplies nil for the second.
    if constexpr (std::is_void_v<R>) return 0;
    else if constexpr (IsTuple<R>::value) return static_cast<int>(std::tuple_size_v<R>);
    else return 1;
}

template <class R, size_t... I>
R ReadTuple(lua_State* L, int first, std::index_sequence<I...>) {
    // Braces fix the order of evaluation from left to right, so with several bad results the first
    // one is reported. With first 2, element 1 is read from slot 3.
    return R{Stack<std::tuple_element_t<I, R>>::Get(L, first + static_cast<int>(I))...};
}

// Converts results at first.. (after a call); bad results become LuaError.
template <class R>
[[gnu::always_inline]] inline R ReadResults(lua_State* L, int first) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else {
        try {
            if constexpr (IsTuple<R>::value) {
                return ReadTuple<R>(L, first, std::make_index_sequence<std::tuple_size_v<R>>());
            } else {
                return Stack<R>::Get(L, first);
            }
        } catch (const ArgError& e) {
            // Turns the stack slot into a result number: with first 2, an error at slot 3 becomes
            // "bad result #2".
            throw LuaError(std::string("bad result #") + std::to_string(e.arg() - first + 1) + " (" + e.what() + ")");
        }
    }
}

}  // namespace detail

// ---- templates of LuaRef and LuaState ------------------------------------------------------------

// A host value as a Lua reference (the first value when it converts to several).
template <class T>
LuaRef MakeRef(LuaState& state, T&& value) {
    lua_State* L = state.L();
    StackGuard g(L);
    const int n = detail::PushValues(L, std::forward<T>(value));
    // -n is the first value pushed: for a pair it is -2. The reference is made before the guard's
    // scope ends, so the value survives the stack cleanup.
    return n > 0 ? LuaRef::FromStack(L, -n) : LuaRef();
}

template <class T>
T LuaRef::As() const {
    static_assert(!std::is_same_v<T, std::string_view> && !std::is_same_v<T, const char*>,
                  "a view would outlive its value; use std::string");
    lua_State* s = L();
    StackGuard g(s);
    Push(s);
    return detail::ReadResults<T>(s, lua_gettop(s));
}

template <class T, class K>
T LuaTable::Get(const K& key) const {
    lua_State* s = L();
    StackGuard g(s);
    // The lookup can run __index and raise an error, so it is done inside a C function under
    // PCall. There the table is slot 1 and the key is on top.
    lua_pushcfunction(s, [](lua_State* L) -> int {
        lua_gettable(L, 1);
        return 1;
    });
    Push(s);
    detail::PushValues(s, key);
    // The 2 counts the table and one key, so key must convert to exactly one value; a tuple would
    // shift the arguments.
    LuaState::PCall(s, 2, 1);
    return detail::ReadResults<T>(s, lua_gettop(s));
}

template <class K, class V>
void LuaTable::Set(const K& key, V&& value) const {
    lua_State* s = L();
    StackGuard g(s);
    // Protected like Get, because __newindex may fail, as may a nil key. lua_settable takes the
    // value from the top and the key from below it.
    lua_pushcfunction(s, [](lua_State* L) -> int {
        lua_settable(L, 1);
        return 0;
    });
    Push(s);
    detail::PushValues(s, key);
    detail::PushValues(s, std::forward<V>(value));
    LuaState::PCall(s, 3, 0);
}

template <class T, class K>
T LuaTable::RawGet(const K& key) const {
    lua_State* s = L();
    StackGuard g(s);
    Push(s);
    detail::PushValues(s, key);
    // Runs no metamethod, so there is no protected call. The reference must hold a table, which is
    // at -2 under the key.
    lua_rawget(s, -2);
    return detail::ReadResults<T>(s, lua_gettop(s));
}

template <class K, class V>
void LuaTable::RawSet(const K& key, V&& value) const {
    lua_State* s = L();
    StackGuard g(s);
    Push(s);
    detail::PushValues(s, key);
    detail::PushValues(s, std::forward<V>(value));
    // With key and value pushed the table is at -3. The key must not be nil or NaN: Lua raises an
    // error for those, and no protected call surrounds this one.
    lua_rawset(s, -3);
}

namespace detail {

int MethodTrampoline(lua_State* L);

// Throws the LuaError of a failed call whose error object is on top of L.
[[noreturn, gnu::cold]] void ThrowCallError(lua_State* L);

// A protected host->script call: push(L) pushes the callee and its arguments and returns the argument count.
// The outermost call runs on the call thread, whose message handler stays at slot 1; nested ones (a script
// calling the host calling a script) push the handler on the main thread. Either way the stack heights the host
// sees are unchanged.
template <class R, class Push>
[[gnu::always_inline]] inline R ProtectedCall(StateCore& core, Push&& push) {
    constexpr int kResults = ResultCount<R>();
    // An even serial selects the call thread and an odd one the nested path. CallEntry receives
    // the value read here, so both work from the same number.
    const uint64_t serial = core.entries->serial.load(std::memory_order_relaxed);
    if (serial & 1) [[unlikely]] {
        lua_State* s = core.L;
        StackGuard g(s);
        lua_pushcfunction(s, &LuaState::ErrorHandler);
        LuaState::ScriptEntry entry(s);
        // The handler lies just above the old top and the callee above it. With an old top of 5
        // they take slots 6 and 7, and the results replace the callee from slot 7, hence top + 1
        // and top + 2 below.
        const int n = push(s);
        if (lua_pcall(s, n, kResults, g.top() + 1) != LUA_OK) ThrowCallError(s);
        return ReadResults<R>(s, g.top() + 2);
    }
    lua_State* t = core.call;
    LuaState::CallEntry entry(core, serial);
    // With the handler in slot 1, push puts the callee in slot 2, and that is where the first
    // result appears. This holds only if nothing else is above the handler when the call starts.
    const int n = push(t);
    if (lua_pcall(t, n, kResults, 1) != LUA_OK) [[unlikely]] ThrowCallError(t);
    if constexpr (std::is_void_v<R>) {
        // The argument is how many results still lie above the handler: none here, one in the
        // arithmetic case.
        entry.Settled(0);
    } else if constexpr (std::is_arithmetic_v<R>) {
        // Reading a number pushes nothing.
        R r = ReadResults<R>(t, 2);
        // Comes after the read, since the result must still be in its slot then. If the conversion
        // throws, this line is skipped and the entry's destructor ends the call.
        entry.Settled(1);
        return r;
    } else {
        return ReadResults<R>(t, 2);
    }
}

}  // namespace detail

template <class R, class... A>
[[gnu::always_inline]] inline R LuaFunction::Call(A&&... args) const {
    // LiveCore runs before anything is pushed, so an empty or closed reference throws without
    // touching a stack, and mHolder is known to be set inside the lambda.
    return detail::ProtectedCall<R>(LiveCore(), [&](lua_State* s) {
        // The registry is shared by the threads of a state, so the same reference works on the
        // call thread and on the main thread.
        lua_rawgeti(s, LUA_REGISTRYINDEX, mHolder->ref);
        // Summed and not taken from sizeof...(args), because VarArgs and tuples spread: 1 plus a
        // VarArgs of three values makes 4 arguments.
        int n = 0;
        ((n += detail::PushValues(s, std::forward<A>(args))), ...);
        return n;
    });
}

template <class R, class... A>
[[gnu::always_inline]] inline R LuaTable::CallMethod(const char* name, A&&... args) const {
    return detail::ProtectedCall<R>(LiveCore(), [&](lua_State* s) {
        // The trampoline is the callee, so reading the field, which may run __index, also happens
        // inside the protected call and its errors become LuaError.
        lua_pushcfunction(s, &detail::MethodTrampoline);
        lua_pushstring(s, name);
        lua_rawgeti(s, LUA_REGISTRYINDEX, mHolder->ref);
        // Starts at 2 for the name and the table, which the trampoline expects in slots 1 and 2;
        // one number as argument makes 3.
        int n = 2;
        ((n += detail::PushValues(s, std::forward<A>(args))), ...);
        return n;
    });
}

template <class Sig>
std::function<Sig> LuaFunction::As() const {
    return detail::FunctionFrom<Sig>::Make(*this);
}

template <class R>
R LuaState::Eval(std::string_view code, const std::string& chunkName) {
    StackGuard guard(mL);
    // Mode "t" accepts source text only, so a precompiled chunk fails to load. The message is on
    // top at that point, where PopError takes it.
    if (luaL_loadbufferx(mL, code.data(), code.size(), chunkName.c_str(), "t") != LUA_OK) throw PopError(mL);
    // This is the slot of the loaded chunk. The call replaces the chunk with its results, so the
    // first one lands in the same slot.
    const int base = lua_gettop(mL);
    PCall(0, detail::ResultCount<R>());
    return detail::ReadResults<R>(mL, base);
}

template <class T>
T LuaState::GetGlobal(const std::string& name) {
    StackGuard guard(mL);
    lua_getglobal(mL, name.c_str());
    // An unset global reads as nil: an optional comes back empty, while a number type throws
    // LuaError for result 1.
    return detail::ReadResults<T>(mL, lua_gettop(mL));
}

template <class T>
void LuaState::SetGlobal(const std::string& name, T&& value) {
    StackGuard guard(mL);
    detail::PushValues(mL, std::forward<T>(value));
    // Takes one value from the top, so value must convert to exactly one; an empty optional pushes
    // nil and so clears the global.
    lua_setglobal(mL, name.c_str());
}

}  // namespace Engine::Lua
