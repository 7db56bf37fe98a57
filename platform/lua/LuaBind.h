/*
 * Turns C++ functions, members and values into Lua functions, class members and tables, with the
 * conversions chosen at compile time. FnSig extracts a callable's argument list; ParamList reads
 * those arguments from the Lua stack, makes the call and pushes the results; the Overload and
 * Accessor subclasses put that behind virtual calls. Class<T> is a thin builder that creates such
 * wrappers and hands them to the state's ClassRegistry, which owns them. A class must be published
 * before Base or Extend names it. Conversion failures travel as C++ exceptions and become Lua
 * errors in the thunks.
 */
#pragma once
// The class DSL: host functions wrapped for Lua (argument conversion, ref/out parameters, varargs,
// overloads), and Class<T> / Enum<E> publishing under Host.<namespace path>.
#include <array>
#include <climits>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/core/Routine.h"
#include "platform/lua/LuaStack.h"

namespace Engine::Lua {

// Value types are copied into their userdata (no identity); specialise for your own structs.
template <class T> struct IsValueType : std::false_type {};

namespace detail {

// ---- callable signatures -------------------------------------------------------------------------

template <class F> struct FnSig : FnSig<decltype(&F::operator())> { static constexpr bool member = false; };
// References and const stay in Args as declared, because Param decides from them how an argument
// is read, passed and returned.
template <class R, class... A> struct FnSig<R (*)(A...)> {
    using Ret = R; using Args = std::tuple<A...>; static constexpr bool member = false;
};
template <class R, class... A> struct FnSig<R (*)(A...) noexcept> : FnSig<R (*)(A...)> {};
template <class R, class... A> struct FnSig<R(A...)> : FnSig<R (*)(A...)> {};
// Qualifiers are part of a member function pointer's type, so each supported combination needs its
// own specialisation. The empty one also serves the operator() of a mutable lambda.
#define HUB_LUA_MEMBER_SIG(QUAL)                                                                        \
    template <class C, class R, class... A> struct FnSig<R (C::*)(A...) QUAL> {                          \
        using Ret = R; using Args = std::tuple<A...>; using Class = C; static constexpr bool member = true; \
    };
HUB_LUA_MEMBER_SIG()
HUB_LUA_MEMBER_SIG(const)
HUB_LUA_MEMBER_SIG(noexcept)
HUB_LUA_MEMBER_SIG(const noexcept)
HUB_LUA_MEMBER_SIG(&)
HUB_LUA_MEMBER_SIG(const&)
#undef HUB_LUA_MEMBER_SIG

template <class T>
concept HostClass = requires { Stack<T>::kHostClass; };

// ---- parameters ---------------------------------------------------------------------------------

template <class P>
struct Param {
    using D = std::remove_cvref_t<P>;
    static constexpr bool isState = std::is_same_v<D, lua_State*>;
    static constexpr bool isVarArgs = std::is_same_v<D, VarArgs>;
    static constexpr bool isOut = IsOut<D>::value && std::is_lvalue_reference_v<P>;
    // In/out parameter: a non-const reference to a plain value or value type. Lua has no reference
    // to such a value, so the callee changes the stored copy and PushBack returns it as an extra
    // result.
    static constexpr bool isRef = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> &&
                                  (IsPlainValue<D> || IsValueType<D>::value);
    // A reference to a host class binds to the object behind the userdata, so changes reach the
    // original and nothing needs to be pushed back.
    static constexpr bool isObjectRef = std::is_reference_v<P> && !isRef && !isOut && !isVarArgs && HostClass<D> &&
                                        !IsValueType<D>::value;
    // Stack positions used: 0 when the host supplies the argument, 1 for an ordinary one, and -1
    // as the mark of a varargs parameter that takes whatever is left.
    static constexpr int consumes = (isState || isOut) ? 0 : (isVarArgs ? -1 : 1);
    static constexpr bool optional = IsOptional<D>::value || isVarArgs;

    using Storage = std::conditional_t<isObjectRef, D*, std::conditional_t<isOut, D, D>>;

    static Storage Read(lua_State* L, int idx) {
        if constexpr (isState) {
            return L;
        } else if constexpr (isOut) {
            return D{};
        } else if constexpr (isVarArgs) {
            VarArgs v;
            const int top = lua_gettop(L);
            // Takes everything up to the stack top. Offsets() does not advance past a varargs
            // parameter, so one declared after it would start at the same index; varargs belong
            // last.
            for (int i = idx; i <= top; ++i) v.values.push_back(LuaRef::FromStack(L, i));
            return v;
        } else if constexpr (isObjectRef) {
            D* p = ToPointer<D>(L, idx);
            // A null pointer covers both a wrong type and a destroyed object. Looking at the box
            // again lets the message tell the two apart.
            if (!p) {
                Box* b = ToBox(L, idx);
                if (b && !b->Alive()) throw ArgError(idx, b->cls->path + " expected, got a destroyed object");
                TypeError(L, idx, ClassFor<D>(L)->path.c_str());
            }
            return p;
        } else if constexpr (isRef) {
            // A missing or nil in/out argument starts from a default-constructed value instead of
            // failing the conversion.
            if (lua_isnoneornil(L, idx)) return D{};
            return Stack<D>::Get(L, idx);
        } else {
            return Stack<D>::Get(L, idx);
        }
    }
    // Lvalue references bind to the stored value itself, which is how the callee's writes become
    // visible to PushBack. Other parameters are moved out of storage, so their slot must not be
    // read after the call.
    static decltype(auto) Pass(Storage& s) {
        if constexpr (isObjectRef) return static_cast<P>(*s);
        else if constexpr (std::is_lvalue_reference_v<P>) return static_cast<P>(s);
        else return static_cast<Storage&&>(s);
    }
    // Scores how well the value at idx fits, where 0 rejects the overload. Parameters that do not
    // take exactly one argument score a flat 2, nil for an in/out parameter scores 1, and nil does
    // not fit an object reference.
    static int Match(lua_State* L, int idx) {
        if constexpr (consumes != 1) {
            return 2;
        } else if constexpr (isRef) {
            return lua_isnoneornil(L, idx) ? 1 : Stack<D>::Match(L, idx);
        } else if constexpr (isObjectRef) {
            return lua_isnoneornil(L, idx) ? 0 : MatchPointer<D>(L, idx);
        } else {
            return Stack<D>::Match(L, idx);
        }
    }
    // Ref and out parameters come back as extra results.
    static int PushBack(lua_State* L, Storage& s) {
        if constexpr (isOut) return PushValues(L, s.value);
        else if constexpr (isRef) return PushValues(L, s);
        else return 0;
    }
};

template <class... P>
struct ParamList {
    static constexpr int N = sizeof...(P);
    // Distance of each parameter from the first script argument. For (lua_State*, int, an out
    // parameter, float) the consumed counts are 0, 1, 0, 1 and the offsets 0, 0, 1, 1, with a
    // total of 2 in the last element.
    static constexpr std::array<int, N + 1> Offsets() {
        std::array<int, N + 1> off{};
        constexpr int c[] = {Param<P>::consumes..., 0};
        for (int i = 0; i < N; ++i) off[i + 1] = off[i] + (c[i] < 0 ? 0 : c[i]);
        return off;
    }
    static constexpr int MaxArgs() {
        int n = 0;
        bool var = false;
        ((Param<P>::consumes < 0 ? (var = true) : (n += Param<P>::consumes)), ...);
        // With varargs the upper bound is INT_MAX, so the argument count check in MethodThunk
        // cannot reject a long call.
        return var ? INT_MAX : n;
    }
    // Position of the last required argument, not the number of required ones. (int, optional)
    // gives 1, but (int, optional, int) gives 3, because the middle argument cannot be skipped
    // positionally.
    static constexpr int MinArgs() {
        constexpr bool opt[] = {Param<P>::optional..., false};
        constexpr int c[] = {Param<P>::consumes..., 0};
        int n = 0, last = 0;
        for (int i = 0; i < N; ++i) {
            if (c[i] > 0) n += c[i];
            if (c[i] > 0 && !opt[i]) last = n;
        }
        return last;
    }
    template <size_t... I>
    static int MatchAll([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>) {
        [[maybe_unused]] constexpr auto off = Offsets();
        // Starting at 1 lets an empty parameter list count as a match. Two arguments scoring 2 and
        // 3 give 6, while a single 0 stops the fold and makes the whole result 0.
        int total = 1;
        bool ok = true;
        ((ok = ok && Accumulate(total, Param<P>::Match(L, first + off[I]))), ...);
        return ok ? total : 0;
    }
    static int Match(lua_State* L, int first) { return MatchAll(L, first, std::index_sequence_for<P...>()); }

    // Reads the arguments at first.., calls fn(args...) and pushes its results plus ref/out values.
    template <class R, class F, size_t... I>
    static int Invoke(lua_State* L, [[maybe_unused]] int first, F&& fn, std::index_sequence<I...>) {
        [[maybe_unused]] constexpr auto off = Offsets();
        // Braces make the reads run left to right, so the first bad argument is the one reported.
        // The tuple lives until the end of the function, which the references handed to fn and the
        // later PushBack calls depend on.
        std::tuple<typename Param<P>::Storage...> args{Param<P>::Read(L, first + off[I])...};
        int n = 0;
        if constexpr (std::is_void_v<R>) {
            fn(Param<P>::Pass(std::get<I>(args))...);
        } else {
            n = PushValues(L, fn(Param<P>::Pass(std::get<I>(args))...));
        }
        ((n += Param<P>::PushBack(L, std::get<I>(args))), ...);
        // The number of results for Lua: the return value first, then the ref and out values in
        // parameter order. A function returning bool with one out parameter gives the script the
        // bool followed by the out value.
        return n;
    }
    template <class R, class F>
    static int Invoke(lua_State* L, int first, F&& fn) {
        return Invoke<R>(L, first, std::forward<F>(fn), std::index_sequence_for<P...>());
    }

private:
    static bool Accumulate(int& total, int m) {
        total += m;
        return m > 0;
    }
};

template <class Tuple> struct ParamsOf;
template <class... P> struct ParamsOf<std::tuple<P...>> { using type = ParamList<P...>; };
// Drops the leading T& or T* of a free callable used as a method, since that argument is the
// object and not part of the script's argument list. An empty list stays empty.
template <class Tuple> struct DropFirst { using type = std::tuple<>; };
template <class A, class... P> struct DropFirst<std::tuple<A, P...>> { using type = std::tuple<P...>; };

// A static function / constructor / free callable: every parameter comes from the script.
template <class F>
struct StaticOverload final : Overload {
    using Sig = FnSig<F>;
    using Params = typename ParamsOf<typename Sig::Args>::type;
    // Called from a const method, so the callable needs a const operator(); a mutable lambda does
    // not compile here.
    F fn;
    explicit StaticOverload(F f) : fn(std::move(f)) {
        minArgs = Params::MinArgs();
        maxArgs = Params::MaxArgs();
    }
    int Match(lua_State* L, int first, int) const override { return Params::Match(L, first); }
    int Invoke(lua_State* L, void*, int first) const override {
        return Params::template Invoke<typename Sig::Ret>(L, first, fn);
    }
};

// An instance method of T: a member function of T (or of a base), or a callable taking T& / T* first.
template <class T, class F>
struct MethodOverload final : Overload {
    using Sig = FnSig<F>;
    static constexpr bool member = std::is_member_function_pointer_v<F>;
    using Args = std::conditional_t<member, typename Sig::Args, typename DropFirst<typename Sig::Args>::type>;
    using Params = typename ParamsOf<Args>::type;
    F fn;
    explicit MethodOverload(F f) : fn(std::move(f)) {
        minArgs = Params::MinArgs();
        maxArgs = Params::MaxArgs();
    }
    int Match(lua_State* L, int first, int) const override { return Params::Match(L, first); }
    // self must already point at the T part of the object, because the void* is cast back without
    // adjustment. MethodThunk applies the cast path of an inherited method before it gets here.
    int Invoke(lua_State* L, void* self, int first) const override {
        T* obj = static_cast<T*>(self);
        if constexpr (member) {
            return Params::template Invoke<typename Sig::Ret>(
                L, first, [obj, this](auto&&... a) -> decltype(auto) { return (obj->*fn)(std::forward<decltype(a)>(a)...); });
        } else {
            using First = std::tuple_element_t<0, typename Sig::Args>;
            // The object is supplied here as the first argument, by pointer or by reference as the
            // callable declares it; ParamList handles just the remaining parameters.
            return Params::template Invoke<typename Sig::Ret>(L, first, [obj, this](auto&&... a) -> decltype(auto) {
                if constexpr (std::is_pointer_v<First>) return fn(obj, std::forward<decltype(a)>(a)...);
                else return fn(*obj, std::forward<decltype(a)>(a)...);
            });
        }
    }
};

// A raw lua_CFunction member (escape hatch): gets the stack as Lua gives it.
struct RawOverload final : Overload {
    lua_CFunction fn;
    // Accepts any argument count. Its fixed score of 1 is the lowest that still matches, so a
    // typed overload scoring higher is preferred.
    explicit RawOverload(lua_CFunction f) : fn(f) { maxArgs = INT_MAX; }
    int Match(lua_State*, int, int) const override { return 1; }
    int Invoke(lua_State* L, void*, int) const override { return fn(L); }
};

// ---- properties ---------------------------------------------------------------------------------

template <class T, class G>
decltype(auto) CallGetter(const G& g, T& obj) {
    // Data members read as copies (a field of a host class type is a value).
    if constexpr (std::is_member_object_pointer_v<G>) return static_cast<const std::remove_reference_t<decltype(obj.*g)>&>(obj.*g);
    else if constexpr (std::is_member_function_pointer_v<G>) return (obj.*g)();
    else return g(obj);
}

template <class S> struct MemberType;
template <class C, class M> struct MemberType<M C::*> { using type = M; };
// Finds the type to read from Lua for a setter. A callable takes (T&, value), so its second
// argument counts; a member function has the value as its first, and a data member uses its own
// type.
template <class S, bool object = std::is_member_object_pointer_v<S>, bool member = std::is_member_function_pointer_v<S>>
struct SetterValue { using type = std::remove_cvref_t<std::tuple_element_t<1, typename FnSig<S>::Args>>; };
template <class S> struct SetterValue<S, true, false> { using type = std::remove_cv_t<typename MemberType<S>::type>; };
template <class S> struct SetterValue<S, false, true> {
    using type = std::remove_cvref_t<std::tuple_element_t<0, typename FnSig<S>::Args>>;
};

template <class T, class G, class S>
struct PropertyAccessor final : Accessor {
    G getter;
    S setter;
    // The writable flag decides whether Rebuild enters the member in the setters table. Without it
    // an assignment is refused as read-only before Set is reached.
    PropertyAccessor(G g, S s, bool canWrite) : getter(std::move(g)), setter(std::move(s)) { writable = canWrite; }
    void Get(lua_State* L, void* self) const override { PushValues(L, CallGetter(getter, *static_cast<T*>(self))); }
    void Set(lua_State* L, void* self, int idx) const override {
        // A nullptr setter has no value type to deduce, so that case must be cut out at compile
        // time; it falls back to the base class, which throws.
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            using V = typename SetterValue<S>::type;
            T& obj = *static_cast<T*>(self);
            if constexpr (std::is_member_object_pointer_v<S>) {
                obj.*setter = Stack<V>::Get(L, idx);
            } else if constexpr (std::is_member_function_pointer_v<S>) {
                (obj.*setter)(Stack<V>::Get(L, idx));
            } else {
                setter(obj, Stack<V>::Get(L, idx));
            }
        } else {
            Accessor::Set(L, self, idx);
        }
    }
};

template <class G, class S>
struct StaticAccessor final : Accessor {
    G getter;
    S setter;
    StaticAccessor(G g, S s, bool canWrite) : getter(std::move(g)), setter(std::move(s)) { writable = canWrite; }
    // self is unused: the class table handlers pass a null pointer because there is no instance.
    void Get(lua_State* L, void*) const override { PushValues(L, getter()); }
    void Set(lua_State* L, void* self, int idx) const override {
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            using V = std::remove_cvref_t<std::tuple_element_t<0, typename FnSig<S>::Args>>;
            setter(Stack<V>::Get(L, idx));
        } else {
            Accessor::Set(L, self, idx);
        }
    }
};

// ---- host callables as Lua functions --------------------------------------------------------------

template <class F>
int CallableGc(lua_State* L) {
    // Runs just the destructor; the memory belongs to Lua, which frees the userdata block itself.
    static_cast<F*>(lua_touserdata(L, 1))->~F();
    return 0;
}

template <class F>
int CallableThunk(lua_State* L) {
    using Sig = FnSig<F>;
    using Params = typename ParamsOf<typename Sig::Args>::type;
    auto* f = static_cast<F*>(lua_touserdata(L, lua_upvalueindex(1)));
    // The text is kept outside the try block so that lua_error runs after the handler has ended
    // and the exception object is gone. lua_error does not return, so raising it inside the
    // handler would skip that cleanup.
    std::string message;
    try {
        return Params::template Invoke<typename Sig::Ret>(L, 1, *f);
    } catch (const std::exception&) {
        message = ClassRegistry::DescribeException("host function", 1);
    }
    lua_pushlstring(L, message.data(), message.size());
    return lua_error(L);
}

// Pushes a C closure owning a copy of f.
template <class F>
void PushCallable(lua_State* L, F f) {
    // The callable is constructed before the metatable is attached. In the other order a finaliser
    // could run the destructor on raw memory if the constructor threw.
    new (lua_newuserdatauv(L, sizeof(F), 0)) F(std::move(f));
    // One metatable per callable type, kept in the registry under the type's name. The call
    // returns 0 when it already exists, so __gc is set the first time and reused afterwards.
    if (luaL_newmetatable(L, typeid(F).name())) {
        lua_pushcfunction(L, &CallableGc<F>);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    // The userdata becomes upvalue 1, where CallableThunk looks for it, and the closure keeps it
    // alive.
    lua_pushcclosure(L, &CallableThunk<F>, 1);
}

template <class Sig> struct FunctionFrom;
template <class R, class... A>
struct FunctionFrom<R(A...)> {
    static std::function<R(A...)> Make(const LuaFunction& f) {
        // Nil gives an empty std::function, so host code can test the callback before calling it.
        if (f.IsNil()) return {};
        // The lambda holds its own copy of the LuaFunction, so the std::function may be kept after
        // the stack slot it came from is gone.
        return [f](A... a) -> R { return f.template Call<R>(std::forward<A>(a)...); };
    }
};

}  // namespace detail

template <class R, class... A>
struct Stack<std::function<R(A...)>> {
    using F = std::function<R(A...)>;
    static void Push(lua_State* L, const F& f) {
        // An empty std::function becomes nil. Wrapping it would give the script a function that
        // fails when called.
        if (!f) lua_pushnil(L); else detail::PushCallable(L, f);
    }
    static F Get(lua_State* L, int idx) { return detail::FunctionFrom<R(A...)>::Make(Stack<LuaFunction>::Get(L, idx)); }
    static int Match(lua_State* L, int idx) { return Stack<LuaFunction>::Match(L, idx); }
};

// A host routine given to a script starts at once; scripts yield the returned handle to wait for it.
template <>
struct Stack<Routine> {
    // There is no Get or Match, so a Routine can be returned to a script but not declared as a
    // parameter. The rvalue reference makes the caller hand it over.
    static void Push(lua_State* L, Routine&& r);
};

// A host callable as a Lua function.
template <class F>
LuaFunction MakeFunction(LuaState& state, F f) {
    lua_State* L = state.L();
    StackGuard g(L);
    detail::PushCallable(L, std::move(f));
    // The reference must be taken while the closure is still on the stack, before the guard
    // restores the stack on return.
    return LuaFunction(LuaRef::FromStack(L, -1));
}

// Publishes a value (a function, a table, a constant) at Host.<path>.
template <class V>
void Publish(LuaState& state, const std::string& path, V&& value) {
    lua_State* L = state.L();
    StackGuard g(L);
    // Splits the path at its last dot: "A.B.c" stores the value under "c" in the table Host.A.B,
    // and a path with no dot is stored in Host itself.
    auto dot = path.rfind('.');
    if (dot == std::string::npos) lua_getfield(L, LUA_REGISTRYINDEX, "hub.Host");
    else detail::PushHostPath(L, path.substr(0, dot));
    using D = std::remove_cvref_t<V>;
    // Detects a class with one plain operator(), such as a lambda. If operator() is overloaded or
    // a template, its address is ambiguous and the value goes through the ordinary conversion
    // below.
    if constexpr (std::is_class_v<D> && requires { &D::operator(); }) {
        detail::PushCallable(L, std::forward<V>(value));
    } else if constexpr (std::is_function_v<std::remove_pointer_t<D>>) {
        detail::PushCallable(L, value);
    } else {
        detail::PushValues(L, std::forward<V>(value));
    }
    lua_setfield(L, -2, path.substr(dot == std::string::npos ? 0 : dot + 1).c_str());
}

// Declares (or reopens) the class of T at Host.<path>. Every call adds members; later declarations
// of the same name add overloads.
template <class T>
class Class {
public:
    // Finds the ClassInfo of T or declares it. Reopening with the same path keeps the members
    // added earlier; a different path for the same C++ type throws, because a type has one class.
    Class(LuaState& state, const std::string& path) : mState(state), mL(state.L()) {
        auto& reg = state.Classes();
        mInfo = reg.Find(typeid(T));
        if (mInfo && mInfo->path != path)
            throw std::logic_error("host type already published as " + mInfo->path);
        if (!mInfo) {
            StackGuard g(mL);
            mInfo = reg.Declare(mL, typeid(T), path, std::is_base_of_v<Object, T>);
            // Converts through T* first, since the Waitable part of an object may sit at another
            // address than the object itself.
            if constexpr (std::is_base_of_v<Waitable, T>)
                mInfo->asWaitable = [](void* p) -> Waitable* { return static_cast<Waitable*>(static_cast<T*>(p)); };
            // Done once, right after Declare, because MarkValue may edit the metatable Declare has
            // just created and must do so before the first value is pushed.
            if constexpr (IsValueType<T>::value) MarkValue();
        }
    }
    // Reopens an already published class (extension methods from elsewhere).
    explicit Class(LuaState& state) : mState(state), mL(state.L()), mInfo(state.Classes().Require(typeid(T))) {}

    template <class B>
    Class& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>);
        // Throws if B is not published yet. AddBase copies the ancestors B has at this moment, so
        // B's own Base calls must come before this one.
        detail::ClassInfo* base = mState.Classes().Require(typeid(B));
        // The casts go through the real types because with multiple inheritance the B part can
        // have a different address than the T object. A bare void* would lose that offset.
        detail::CastFn up = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        detail::CastFn down = nullptr;
        // Finding out whether a B is really a T needs dynamic_cast, and so a polymorphic B.
        // Otherwise down stays null and Descend cannot go from B to T.
        if constexpr (std::is_polymorphic_v<B>)
            down = [](void* p) -> void* { return dynamic_cast<T*>(static_cast<B*>(p)); };
        mState.Classes().AddBase(mInfo, base, up, down);
        if (base->asWaitable && !mInfo->asWaitable) {
            if constexpr (std::is_base_of_v<Waitable, T>)
                mInfo->asWaitable = [](void* p) -> Waitable* { return static_cast<Waitable*>(static_cast<T*>(p)); };
        }
        return *this;
    }

    // Objects this class's constructors and by-value returns make are not entered in the identity map (cheaper
    // to make). Only for classes with no member returning the object itself by reference or pointer: such a
    // result would be a second, borrowed userdata that does not keep the object alive.
    Class& FreshWithoutIdentity() {
        mInfo->freshIdentity = false;
        return *this;
    }

    // Constructor from Lua argument types: Host.X(...) or Host.X.New(...); the object is script-owned.
    template <class... A>
    Class& Ctor() {
        // Value types are returned by value and copied into their userdata. Others are made in a
        // shared_ptr, so the script's reference takes part in ownership.
        if constexpr (IsValueType<T>::value) {
            return Ctor([](A... a) { return T(std::forward<A>(a)...); });
        } else {
            return Ctor([](A... a) { return detail::Fresh<T>{std::make_shared<T>(std::forward<A>(a)...)}; });
        }
    }
    // Constructor from a factory (any callable returning T, std::shared_ptr<T> or T*).
    template <class F>
    Class& Ctor(F factory) {
        StackGuard g(mL);
        // Further Ctor calls add overloads to the same constructor set; MethodThunk picks among
        // them by argument count and score.
        mState.Classes().SetCtor(mL, mInfo, std::make_unique<detail::StaticOverload<F>>(std::move(factory)));
        return *this;
    }

    template <class F>
    Class& Method(const std::string& name, F f) {
        StackGuard g(mL);
        mState.Classes().AddMethod(mL, mInfo, name, false, std::make_unique<detail::MethodOverload<T, F>>(std::move(f)));
        return *this;
    }
    // A method working on the raw Lua stack: self at 1, arguments from 2.
    Class& RawMethod(const std::string& name, lua_CFunction f) {
        StackGuard g(mL);
        mState.Classes().AddMethod(mL, mInfo, name, false, std::make_unique<detail::RawOverload>(f));
        return *this;
    }
    template <class F>
    Class& Static(const std::string& name, F f) {
        StackGuard g(mL);
        mState.Classes().AddMethod(mL, mInfo, name, true, std::make_unique<detail::StaticOverload<F>>(std::move(f)));
        return *this;
    }

    // Read-only property: a const member function, a data member, or a callable taking const T&.
    template <class G>
    Class& Property(const std::string& name, G getter) {
        // The null setter makes S nullptr_t, which removes the write code from the accessor.
        AddProp(name, std::move(getter), nullptr, false);
        return *this;
    }
    // Read/write property: setter is a member function taking the value, or a callable (T&, value).
    template <class G, class S>
    Class& Property(const std::string& name, G getter, S setter) {
        AddProp(name, std::move(getter), std::move(setter), true);
        return *this;
    }
    template <class M>
    Class& Field(const std::string& name, M T::*field) {
        AddProp(name, field, field, !std::is_const_v<M>);
        return *this;
    }
    template <class M>
    Class& ReadOnlyField(const std::string& name, M T::*field) {
        AddProp(name, field, nullptr, false);
        return *this;
    }

    template <class G>
    Class& StaticProperty(const std::string& name, G getter) {
        // A second property of the same name replaces the first one, unlike methods, where a
        // repeated name adds an overload.
        mState.Classes().AddProperty(mInfo, name, std::make_unique<detail::StaticAccessor<G, std::nullptr_t>>(std::move(getter), nullptr, false), true);
        return *this;
    }
    template <class G, class S>
    Class& StaticProperty(const std::string& name, G getter, S setter) {
        mState.Classes().AddProperty(mInfo, name, std::make_unique<detail::StaticAccessor<G, S>>(std::move(getter), std::move(setter), true), true);
        return *this;
    }
    // Stores the pointer, not the value: reads and writes go to the live variable, which must
    // outlive the Lua state's use of the class.
    template <class V>
    Class& StaticField(const std::string& name, V* var) {
        if constexpr (std::is_const_v<V>) {
            return StaticProperty(name, [var] { return *var; });
        } else {
            return StaticProperty(name, [var] { return *var; }, [var](const std::remove_cv_t<V>& v) { *var = v; });
        }
    }
    // A constant stored in the class table.
    template <class V>
    Class& Constant(const std::string& name, V&& value) {
        StackGuard g(mL);
        // The value is converted once, now, and later changes to the C++ source are not seen. The
        // entry is a plain field of the class table, so reading it does not run ClassIndex.
        lua_rawgeti(mL, LUA_REGISTRYINDEX, mInfo->classTableRef);
        detail::PushValues(mL, std::forward<V>(value));
        lua_setfield(mL, -2, name.c_str());
        return *this;
    }
    // An instance metamethod: "__add", "__sub", "__mul", "__div", "__unm", "__eq", "__lt", "__le",
    // "__tostring", "__concat"... f takes every operand from Lua (overloads by operand types).
    template <class F>
    Class& MetaMethod(const std::string& event, F f) {
        StackGuard g(mL);
        // Wrapped as a static overload so that both operands count as ordinary arguments. In 2 * v
        // the first operand is a number, so there may be no object of this class in first place.
        mState.Classes().AddMetaMethod(mL, mInfo, event, std::make_unique<detail::StaticOverload<F>>(std::move(f)));
        return *this;
    }

    // Every field of T's TypeInfo flagged Script (bases' included) as a property; read-only ones stay
    // read-only. Defined in LuaTypeInfo.h (included by Lua.h).
    Class& ScriptFields();
    // A property from a hand-made accessor.
    Class& AddAccessor(const std::string& name, std::unique_ptr<detail::Accessor> accessor) {
        // Ownership of the accessor passes to the registry; an existing property of that name is
        // replaced.
        mState.Classes().AddProperty(mInfo, name, std::move(accessor), false);
        return *this;
    }

    // The registry owns the ClassInfo and keeps it at a fixed address, so the pointer may be held
    // while the registry lives.
    detail::ClassInfo* Info() const { return mInfo; }

private:
    void MarkValue() {
        // PushValueBox places the value at a max_align_t boundary inside the userdata, so a type
        // with stricter alignment would not fit. Copying is required because values are copied
        // into that block.
        static_assert(std::is_copy_constructible_v<T> && alignof(T) <= alignof(std::max_align_t));
        mInfo->valueType = true;
        mInfo->valueSize = sizeof(T);
        if constexpr (!std::is_trivially_destructible_v<T>) {
            // InstanceGc calls this on the value inside the userdata. It is a plain function
            // pointer because ClassInfo does not know T.
            mInfo->destroyValue = [](void* p) { static_cast<T*>(p)->~T(); };
        } else {
            // Nothing to free: no finalizer, so values cost the collector nothing extra.
            lua_rawgeti(mL, LUA_REGISTRYINDEX, mInfo->metatableRef);
            // Lua checks for __gc when a metatable is attached to an object, so the field must be
            // gone before the first value box is made; clearing it later would not unmark existing
            // boxes.
            lua_pushnil(mL);
            lua_setfield(mL, -2, "__gc");
            lua_pop(mL, 1);
        }
    }
    template <class G, class S>
    void AddProp(const std::string& name, G getter, S setter, bool writable) {
        mState.Classes().AddProperty(
            mInfo, name, std::make_unique<detail::PropertyAccessor<T, G, S>>(std::move(getter), std::move(setter), writable), false);
    }

    // A reference, so the LuaState must outlive the builder.
    LuaState& mState;
    lua_State* mL;
    detail::ClassInfo* mInfo = nullptr;
};

// Adds members to a class published elsewhere (extension methods).
template <class T>
Class<T> Extend(LuaState& state) {
    // Throws if T has not been published, since an extension has no path with which to declare the
    // class.
    return Class<T>(state);
}

// An enum as a table of its members' names at Host.<path>; values travel as integers.
template <class E>
class Enum {
public:
    Enum(LuaState& state, const std::string& path) : mL(state.L()) {
        StackGuard g(mL);
        detail::PushHostPath(mL, path);
        // The reference lets Value find the table again without walking the path. If a class is
        // declared at this path later, the entries are copied into the class table and this
        // reference still means the old table, so add the values first.
        mRef = luaL_ref(mL, LUA_REGISTRYINDEX);
    }
    // Releases just the registry reference; the table stays reachable through Host.
    ~Enum() { luaL_unref(mL, LUA_REGISTRYINDEX, mRef); }
    // A copy would release the same registry reference twice, and Lua may have given that number
    // to something else in between.
    Enum(const Enum&) = delete;
    Enum& operator=(const Enum&) = delete;
    Enum& Value(const std::string& name, E value) {
        StackGuard g(mL);
        lua_rawgeti(mL, LUA_REGISTRYINDEX, mRef);
        Stack<E>::Push(mL, value);
        lua_setfield(mL, -2, name.c_str());
        return *this;
    }

private:
    lua_State* mL;
    int mRef = LUA_NOREF;
};

// The script spelling of a closed generic: GenericName("Tarvik.Singleton", {"WindowManager"}) is
// "Tarvik.Singleton_WindowManager" (scripts call Host.Tarvik.Singleton_WindowManager.Get()).
std::string GenericName(const std::string& path, std::initializer_list<std::string> args);

}  // namespace Engine::Lua
