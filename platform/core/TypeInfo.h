/*
 * Describes C++ types at run time so that data can set fields, read them back and call methods by
 * name. Register creates a TypeInfo and hands it to a TypeBuilder, whose chained Field, Property
 * and Method calls wrap member pointers in type-erased functions. Those functions go through
 * Codec, chosen per member type at compile time, which converts between the C++ value and a tagged
 * FieldValue. Bases must be registered before derived types, while referenced types are looked up
 * later by type_index. Engine objects reach the erased functions as void*, so they go through
 * IsInstance and then Cast first.
 */
#pragma once
// TypeInfo: a registered type's names, base, factory, fields and bindable methods.
// Registration is explicit (RegisterCoreTypes and one such function per library), done at start-up
// on the main thread before any template is read; the tables are read-only afterwards.
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/FieldInfo.h"
#include "platform/core/GameObject.h"
#include "platform/core/PersistentEvent.h"

namespace Engine {

template <class T> class TypeBuilder;

class TypeInfo {
public:
    const std::string& fullName() const { return mFullName; }  // "Tarvik.BaseWindow"
    const std::string& name() const { return mName; }          // "BaseWindow"
    const TypeInfo* base() const { return mBase; }
    std::type_index cppType() const { return mCppType; }
    bool IsObject() const { return mIsObject; }        // derives Object
    bool IsComponent() const { return mIsComponent; }
    bool IsRecord() const { return !mIsObject; }       // a plain struct used as a field value
    bool IsSceneType() const { return mIsSceneType; }  // GameObject or a component
    bool IsSubclassOf(const TypeInfo& other) const;    // same type or derived
    // False for null and for records, whose mIsInstance stays null.
    bool IsInstance(const Object* o) const { return o && mIsInstance && mIsInstance(o); }
    // Gives the address of the T part, which with multiple inheritance can differ from the Object
    // address. The object's type is not checked, so call IsInstance first.
    void* Cast(Object* o) const { return mCast ? mCast(o) : nullptr; }
    const void* Cast(const Object* o) const { return mCast ? mCast(const_cast<Object*>(o)) : nullptr; }

    // Components that can be added by type (not abstract, default-constructible).
    bool CanAdd() const { return static_cast<bool>(mAdd); }
    Component* AddTo(GameObject* go) const { return mAdd ? mAdd(go) : nullptr; }

    const std::deque<FieldInfo>& OwnFields() const { return mFields; }
    // Own fields first, then the bases'.
    const FieldInfo* FindField(std::string_view fieldName) const;
    // Base fields first.
    std::vector<const FieldInfo*> AllFields() const;
    const MethodInfo* FindMethod(std::string_view methodName) const;

    // By full name or, when unambiguous, by short name.
    static const TypeInfo* Find(std::string_view typeName);
    static const TypeInfo* Find(std::type_index t);
    template <class T> static const TypeInfo* Get() { return Find(typeid(T)); }
    // The registered type of an object's most-derived class.
    static const TypeInfo* Of(const Object& o) { return Find(typeid(o)); }
    // True when a short name names several types.
    static bool IsAmbiguous(std::string_view shortName);
    static std::vector<const TypeInfo*> All();

    static const EnumInfo* FindEnum(std::type_index t);
    static const EnumInfo* FindEnum(std::string_view enumName);
    template <class E>
    static void RegisterEnum(std::string fullName, std::vector<std::pair<std::string, int64_t>> members);

    // Registers T (derived from Base, which must be registered first; void for none). Twice is an error.
    template <class T, class Base = void>
    static TypeBuilder<T> Register(std::string fullName);

private:
    template <class T> friend class TypeBuilder;
    // Private, so that a TypeInfo comes from Register and passes the duplicate checks in Add.
    TypeInfo() = default;
    static TypeInfo& Add(std::unique_ptr<TypeInfo> t);
    static void AddEnum(std::unique_ptr<EnumInfo> e);

    std::string mFullName, mName;
    std::type_index mCppType = typeid(void);
    const TypeInfo* mBase = nullptr;
    bool mIsObject = false, mIsComponent = false, mIsSceneType = false;
    // Set by Register for types derived from Object; mAdd is set for addable components alone.
    // Null elsewhere, hence the tests in the accessors.
    bool (*mIsInstance)(const Object*) = nullptr;
    void* (*mCast)(Object*) = nullptr;
    Component* (*mAdd)(GameObject*) = nullptr;
    // A deque keeps the addresses of its elements when it grows at the end, and mFieldIndex,
    // callers and event calls keep such pointers.
    std::deque<FieldInfo> mFields;
    std::deque<MethodInfo> mMethods;
    // Own fields alone; FindField climbs to the bases itself.
    std::unordered_map<std::string, const FieldInfo*> mFieldIndex;
};

// Registers the engine's own types (Object, GameObject, components, transforms). Safe to call again.
void RegisterCoreTypes();

// ---- value codecs --------------------------------------------------------------------------------

namespace detail {
template <class T> struct IsRef : std::false_type {};
template <class U> struct IsRef<Ref<U>> : std::true_type { using Target = U; };
template <class T> struct IsVector : std::false_type {};
template <class E, class A> struct IsVector<std::vector<E, A>> : std::true_type { using Element = E; };
// Used inside decltype alone, so it needs no body. Passing a pointer to a class derived from
// PersistentEvent<A...> lets the compiler deduce A.
template <class... A> std::tuple<A...> EventArgsOf(const PersistentEvent<A...>*);

// For places with no snapshot to resolve against: local references become null.
struct NoLocals final : ApplyContext {
    Object* Resolve(const LocalTarget&) const override { return nullptr; }
};

inline int64_t AsInt(const FieldValue& v) {
    // Picks the member by tag: a Float of 3.9 gives 3, true gives 1, and other tags read i.
    return v.tag == FieldValue::Tag::Float ? static_cast<int64_t>(v.d) : v.tag == FieldValue::Tag::Bool ? v.b : v.i;
}
inline double AsDouble(const FieldValue& v) {
    // An Int of 5 gives 5.0, so whole numbers in data can fill floating fields; other tags read d.
    return v.tag == FieldValue::Tag::Int ? static_cast<double>(v.i) : v.d;
}
inline Object* AsObject(const FieldValue& v, const ApplyContext& c) {
    if (v.tag == FieldValue::Tag::Local) return c.Resolve(v.local);
    if (v.tag == FieldValue::Tag::Object) return v.obj.get();
    return nullptr;
}
void SnapshotRef(const Object* o, FieldValue& out, const SnapshotContext& c);
void ApplyCalls(PersistentEventBase& e, const FieldValue& v, const ApplyContext& c);
void SnapshotCalls(const PersistentEventBase& e, FieldValue& out, const SnapshotContext& c);
void SnapshotRecord(const void* src, std::type_index t, FieldValue& out, const SnapshotContext& c);
}  // namespace detail

// One codec per member type. Type() describes it, Apply writes a FieldValue into a T and Snapshot
// does the reverse; the three chains of tests must cover the same types in a compatible order.
template <class T>
struct Codec {
    static const ValueType& Type() {
        // Built once per T, and its address stays valid, which matters because fields, arrays and
        // events keep pointers to it.
        static const ValueType t = Make();
        return t;
    }

    static ValueType Make() {
        ValueType t;
        t.cppType = typeid(T);
        t.apply = &Apply;
        t.snapshot = &Snapshot;
        // bool is an integral type too, so it must be tested before the integers, where the
        // signedness check would refuse it.
        if constexpr (std::is_same_v<T, bool>) {
            t.kind = FieldKind::Bool;
        } else if constexpr (std::is_enum_v<T>) {
            t.kind = FieldKind::Enum;
            t.refType = typeid(T);
        } else if constexpr (std::is_integral_v<T>) {
            // Unsigned, 8-bit and 16-bit integers are refused at compile time; enums were taken by
            // the branch above whatever their underlying type.
            static_assert(std::is_signed_v<T> && (sizeof(T) == 4 || sizeof(T) == 8), "int32 or int64 fields only");
            t.kind = sizeof(T) == 4 ? FieldKind::Int32 : FieldKind::Int64;
        } else if constexpr (std::is_same_v<T, float>) {
            t.kind = FieldKind::Float;
        } else if constexpr (std::is_same_v<T, double>) {
            t.kind = FieldKind::Double;
        } else if constexpr (std::is_same_v<T, std::string>) {
            t.kind = FieldKind::String;
        } else if constexpr (std::is_same_v<T, Vector2>) {
            t.kind = FieldKind::Vector2;
        } else if constexpr (std::is_same_v<T, Vector3>) {
            t.kind = FieldKind::Vector3;
        } else if constexpr (std::is_same_v<T, Vector4>) {
            t.kind = FieldKind::Vector4;
        } else if constexpr (std::is_same_v<T, Quaternion>) {
            t.kind = FieldKind::Quaternion;
        } else if constexpr (std::is_same_v<T, Color>) {
            t.kind = FieldKind::Color;
        } else if constexpr (detail::IsRef<T>::value) {
            using U = typename detail::IsRef<T>::Target;
            static_assert(std::is_base_of_v<Object, U>, "references name engine objects");
            // References to game objects, components or plain Object count as scene references;
            // other Object types count as assets.
            constexpr bool scene = std::is_same_v<U, Object> || std::is_base_of_v<GameObject, U> ||
                                   std::is_base_of_v<Component, U>;
            t.kind = scene ? FieldKind::ObjectRef : FieldKind::AssetRef;
            t.refType = typeid(U);
        } else if constexpr (detail::IsVector<T>::value) {
            t.kind = FieldKind::Array;
            // Recurses through nested element types: std::vector<Ref<U>> has an element of kind
            // ObjectRef or AssetRef.
            t.element = &Codec<typename detail::IsVector<T>::Element>::Type();
        } else if constexpr (std::is_base_of_v<PersistentEventBase, T>) {
            // Events are classes, so this test must precede the record fallback.
            t.kind = FieldKind::Event;
            using Args = decltype(detail::EventArgsOf(static_cast<const T*>(nullptr)));
            // eventArgs lists the type for a single-parameter event and stays empty for none or
            // for several.
            if constexpr (std::tuple_size_v<Args> == 1)
                t.eventArgs.push_back(&Codec<std::decay_t<std::tuple_element_t<0, Args>>>::Type());
        } else {
            // Last resort: a plain class is a record. Objects by value are refused; they must be
            // held through Ref.
            static_assert(std::is_class_v<T> && !std::is_base_of_v<Object, T>, "unsupported field type");
            t.kind = FieldKind::Record;
            t.refType = typeid(T);
        }
        return t;
    }

    static void Apply(void* dst, const FieldValue& v, const ApplyContext& c) {
        T& d = *static_cast<T*>(dst);
        // No value keeps the default; a reference becomes null.
        if constexpr (!detail::IsRef<T>::value) {
            if (v.tag == FieldValue::Tag::None) return;
        }
        if constexpr (std::is_same_v<T, bool>) {
            // Numbers are accepted for bool through i: 2 gives true, 0 gives false.
            d = v.tag == FieldValue::Tag::Bool ? v.b : v.i != 0;
        } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
            // The cast narrows without a range check, so an int32 field keeps the low 32 bits of a
            // larger value.
            d = static_cast<T>(detail::AsInt(v));
        } else if constexpr (std::is_floating_point_v<T>) {
            d = static_cast<T>(detail::AsDouble(v));
        } else if constexpr (std::is_same_v<T, std::string>) {
            d = v.s;
        } else if constexpr (std::is_same_v<T, Vector2>) {
            d = {v.v.x, v.v.y};
        } else if constexpr (std::is_same_v<T, Vector3>) {
            d = {v.v.x, v.v.y, v.v.z};
        } else if constexpr (std::is_same_v<T, Vector4>) {
            d = v.v;
        } else if constexpr (std::is_same_v<T, Quaternion>) {
            d = {v.v.x, v.v.y, v.v.z, v.v.w};
        } else if constexpr (std::is_same_v<T, Color>) {
            d = {v.v.x, v.v.y, v.v.z, v.v.w};
        } else if constexpr (detail::IsRef<T>::value) {
            using U = typename detail::IsRef<T>::Target;
            // A reference to an object of another type than U ends up null through the
            // dynamic_cast, not as a wrong pointer.
            Object* o = detail::AsObject(v, c);
            if constexpr (std::is_same_v<U, Object>) d = Ref<Object>(o);
            else d = Ref<U>(o ? dynamic_cast<U*>(o) : nullptr);
        } else if constexpr (detail::IsVector<T>::value) {
            using E = typename detail::IsVector<T>::Element;
            // Clearing first makes the elements new, so an item with no value gets the default,
            // not what was there before.
            d.clear();
            d.resize(v.items.size());
            for (size_t i = 0; i < v.items.size(); ++i) {
                // std::vector<bool> hands out proxies, not addresses, so its elements go through a
                // local bool, here and in Snapshot.
                if constexpr (std::is_same_v<E, bool>) {
                    bool b = false;
                    Codec<bool>::Apply(&b, v.items[i], c);
                    d[i] = b;
                } else {
                    Codec<E>::Apply(&d[i], v.items[i], c);
                }
            }
        } else if constexpr (std::is_base_of_v<PersistentEventBase, T>) {
            detail::ApplyCalls(d, v, c);
        } else {
            // Just the listed fields are assigned; the others keep their values.
            for (const FieldAssign& fa : v.fields) fa.field->Apply(dst, fa.value, c);
        }
    }

    static void Snapshot(const void* src, FieldValue& out, const SnapshotContext& c) {
        const T& s = *static_cast<const T*>(src);
        if constexpr (std::is_same_v<T, bool>) {
            out.tag = FieldValue::Tag::Bool;
            out.b = s;
        } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
            out.tag = FieldValue::Tag::Int;
            out.i = static_cast<int64_t>(s);
        } else if constexpr (std::is_floating_point_v<T>) {
            out.tag = FieldValue::Tag::Float;
            out.d = static_cast<double>(s);
        } else if constexpr (std::is_same_v<T, std::string>) {
            out.tag = FieldValue::Tag::String;
            out.s = s;
        } else if constexpr (std::is_same_v<T, Vector2>) {
            out.tag = FieldValue::Tag::Vector;
            out.v = {s.x, s.y, 0, 0};
        } else if constexpr (std::is_same_v<T, Vector3>) {
            out.tag = FieldValue::Tag::Vector;
            out.v = {s.x, s.y, s.z, 0};
        } else if constexpr (std::is_same_v<T, Vector4>) {
            out.tag = FieldValue::Tag::Vector;
            out.v = s;
        } else if constexpr (std::is_same_v<T, Quaternion>) {
            out.tag = FieldValue::Tag::Vector;
            out.v = {s.x, s.y, s.z, s.w};
        } else if constexpr (std::is_same_v<T, Color>) {
            out.tag = FieldValue::Tag::Vector;
            out.v = {s.r, s.g, s.b, s.a};
        } else if constexpr (detail::IsRef<T>::value) {
            detail::SnapshotRef(s.get(), out, c);
        } else if constexpr (detail::IsVector<T>::value) {
            using E = typename detail::IsVector<T>::Element;
            out.tag = FieldValue::Tag::Array;
            out.items.resize(s.size());
            for (size_t i = 0; i < s.size(); ++i) {
                if constexpr (std::is_same_v<E, bool>) {
                    bool b = s[i];
                    Codec<bool>::Snapshot(&b, out.items[i], c);
                } else {
                    Codec<E>::Snapshot(&s[i], out.items[i], c);
                }
            }
        } else if constexpr (std::is_base_of_v<PersistentEventBase, T>) {
            detail::SnapshotCalls(s, out, c);
        } else {
            detail::SnapshotRecord(src, typeid(T), out, c);
        }
    }
};

// ---- registration --------------------------------------------------------------------------------

namespace detail {
// Extracts the class and parameter types of a member function pointer. Since C++17 noexcept is
// part of the type, so the const and noexcept forms need their own specialisations, which inherit
// the plain one.
template <class F> struct MethodTraits;
template <class R, class C, class... A> struct MethodTraits<R (C::*)(A...)> {
    using Class = C;
    using Args = std::tuple<A...>;
};
template <class R, class C, class... A> struct MethodTraits<R (C::*)(A...) const> : MethodTraits<R (C::*)(A...)> {};
template <class R, class C, class... A> struct MethodTraits<R (C::*)(A...) noexcept> : MethodTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct MethodTraits<R (C::*)(A...) const noexcept> : MethodTraits<R (C::*)(A...)> {};
}  // namespace detail

// Returned by Register. Each registration call adds to the TypeInfo, which the registry owns, and
// returns the builder for chaining; the builder can be dropped at the end.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& t) : mType(&t) {}

    // A data member of T or of one of its bases.
    template <class M, class C>
    TypeBuilder& Field(std::string fieldName, M C::*member, FieldFlag flags = FieldFlag::Authored) {
        // The member may belong to a base C, but the erased functions cast the void* to T, so they
        // need a pointer to a T.
        static_assert(std::is_base_of_v<C, T>);
        AddField(std::move(fieldName), &Codec<M>::Type(), flags,
                 [member](void* o, const FieldValue& v, const ApplyContext& c) {
                     Codec<M>::Apply(&(static_cast<T*>(o)->*member), v, c);
                 },
                 [member](const void* o, FieldValue& out, const SnapshotContext& c) {
                     Codec<M>::Snapshot(&(static_cast<const T*>(o)->*member), out, c);
                 },
                 [member](void* o) -> void* { return &(static_cast<T*>(o)->*member); });
        return *this;
    }

    // A getter/setter pair (setter nullptr: read-only).
    template <class G, class S>
    TypeBuilder& Property(std::string fieldName, G getter, S setter, FieldFlag flags = FieldFlag::Script) {
        using M = std::decay_t<decltype((std::declval<const T&>().*getter)())>;
        // Stays empty when there is no setter, and the field is then flagged ReadOnly.
        FieldInfo::ApplyFn apply;
        if constexpr (std::is_null_pointer_v<S>) {
            flags = flags | FieldFlag::ReadOnly;
        } else {
            apply = [setter](void* o, const FieldValue& v, const ApplyContext& c) {
                // The setter needs a whole value, so it is decoded into a temporary first. With no
                // value, tmp keeps its default and the setter is still called with it.
                M tmp{};
                Codec<M>::Apply(&tmp, v, c);
                (static_cast<T*>(o)->*setter)(std::move(tmp));
            };
        }
        AddField(std::move(fieldName), &Codec<M>::Type(), flags, std::move(apply),
                 [getter](const void* o, FieldValue& out, const SnapshotContext& c) {
                     // Copied to a local because the getter may return by value and Snapshot needs
                     // an address.
                     M tmp = (static_cast<const T*>(o)->*getter)();
                     Codec<M>::Snapshot(&tmp, out, c);
                 },
                 nullptr);
        return *this;
    }

    // A method events may be bound to: no parameter, or one of a field kind.
    template <class F>
    TypeBuilder& Method(std::string methodName, F method) {
        using Tr = detail::MethodTraits<F>;
        static_assert(std::is_base_of_v<typename Tr::Class, T>);
        using Args = typename Tr::Args;
        static_assert(std::tuple_size_v<Args> <= 1, "bindable methods take at most one parameter");
        if constexpr (std::tuple_size_v<Args> == 0) {
            // A null parameter type marks a method without an argument, and one passed to it is
            // ignored.
            mType->mMethods.emplace_back(std::move(methodName), mType, nullptr,
                                         [method](void* self, const FieldValue*) { (static_cast<T*>(self)->*method)(); });
        } else {
            using A = std::decay_t<std::tuple_element_t<0, Args>>;
            mType->mMethods.emplace_back(std::move(methodName), mType, &Codec<A>::Type(),
                                         [method](void* self, const FieldValue* arg) {
                                             A a{};
                                             // A missing argument leaves a at its default. Local
                                             // references were resolved by ApplyCalls already, so
                                             // NoLocals is enough.
                                             if (arg) Codec<A>::Apply(&a, *arg, detail::NoLocals{});
                                             (static_cast<T*>(self)->*method)(a);
                                         });
        }
        return *this;
    }

    const TypeInfo& type() const { return *mType; }

private:
    void AddField(std::string fieldName, const ValueType* vt, FieldFlag flags, FieldInfo::ApplyFn apply,
                  FieldInfo::SnapshotFn snapshot, FieldInfo::AddressFn address) {
        // Checks this type alone: the same name on a base is allowed and hides the base field.
        if (mType->mFieldIndex.count(fieldName))
            throw std::logic_error("field '" + fieldName + "' registered twice on " + mType->mFullName);
        // fieldName is copied here, since the index below still needs it and moves it.
        mType->mFields.emplace_back(fieldName, vt, flags, mType, std::move(apply), std::move(snapshot),
                                    std::move(address));
        mType->mFieldIndex.emplace(std::move(fieldName), &mType->mFields.back());
    }
    TypeInfo* mType;
};

template <class T, class Base>
TypeBuilder<T> TypeInfo::Register(std::string fullName) {
    // make_unique cannot reach the private constructor.
    auto t = std::unique_ptr<TypeInfo>(new TypeInfo());
    t->mFullName = fullName;
    // The short name is what follows the last dot: A.B.Item gives Item, and a name without a dot
    // is its own short name.
    auto dot = fullName.rfind('.');
    t->mName = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    t->mCppType = typeid(T);
    if constexpr (!std::is_void_v<Base>) {
        static_assert(std::is_base_of_v<Base, T>);
        // mBase is a pointer found now, so the base has to be in the registry already.
        t->mBase = Find(typeid(Base));
        if (!t->mBase) throw std::logic_error("register the base of " + fullName + " first");
    }
    // A record skips this block, leaving the flags false and the functions null.
    if constexpr (std::is_base_of_v<Object, T>) {
        t->mIsObject = true;
        t->mIsComponent = std::is_base_of_v<Component, T>;
        t->mIsSceneType = t->mIsComponent || std::is_same_v<T, GameObject>;
        t->mIsInstance = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
        t->mCast = [](Object* o) -> void* { return static_cast<T*>(o); };
        // An abstract or not default-constructible component is described but cannot be added by
        // type.
        if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> &&
                      std::is_default_constructible_v<T>) {
            t->mAdd = [](GameObject* go) -> Component* { return go->AddComponent<T>(); };
        }
    }
    // Add throws on a duplicate; otherwise it takes ownership, and the builder points to the
    // stored object.
    return TypeBuilder<T>(Add(std::move(t)));
}

template <class E>
void TypeInfo::RegisterEnum(std::string fullName, std::vector<std::pair<std::string, int64_t>> members) {
    static_assert(std::is_enum_v<E>);
    auto e = std::make_unique<EnumInfo>();
    auto dot = fullName.rfind('.');
    e->name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    // Must follow the line above, which still reads fullName.
    e->fullName = std::move(fullName);
    e->cppType = typeid(E);
    e->members = std::move(members);
    AddEnum(std::move(e));
}

}  // namespace Engine
