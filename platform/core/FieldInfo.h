#pragma once
// Field and method descriptors: what a type exposes to templates, cloning and scripts.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace Engine {

class TypeInfo;
class FieldInfo;
class MethodInfo;
struct EnumInfo;

enum class FieldKind : uint8_t {
    Bool, Int32, Int64, Float, Double, String, Enum,
    Vector2, Vector3, Vector4, Quaternion, Color,
    ObjectRef,  // scene object or component (Ref<Object> also takes assets)
    AssetRef,   // an asset of a type
    Record,     // a registered plain struct
    Array,      // std::vector of any kind
    Event,      // PersistentEvent: calls bound by name
};
const char* FieldKindName(FieldKind kind);

enum class FieldFlag : uint8_t { None = 0, Authored = 1, Script = 2, ReadOnly = 4 };
constexpr FieldFlag operator|(FieldFlag a, FieldFlag b) { return FieldFlag(uint8_t(a) | uint8_t(b)); }
constexpr bool HasFlag(FieldFlag set, FieldFlag f) { return (uint8_t(set) & uint8_t(f)) != 0; }

struct EnumInfo {
    std::string fullName, name;
    std::type_index cppType = typeid(void);
    std::vector<std::pair<std::string, int64_t>> members;
    const std::string* NameOf(int64_t value) const;
    bool ValueOf(std::string_view memberName, int64_t& out) const;
};

// An object of the same template: its index in creation order and a component slot
// (-1: the object itself, -2: its transform).
struct LocalTarget {
    int32_t object = -1;
    int32_t component = -1;
    static constexpr int32_t kObject = -1, kTransform = -2;
};

struct FieldAssign;
struct PersistentCallData;

// A field value in a form every kind can be applied from (templates, clones, scripts).
struct FieldValue {
    enum class Tag : uint8_t { None, Bool, Int, Float, String, Vector, Local, Object, Record, Array, Calls };
    Tag tag = Tag::None;
    bool b = false;
    int64_t i = 0;
    double d = 0;
    Vector4 v{};
    LocalTarget local;
    std::string s;
    Ref<Object> obj;
    std::vector<FieldValue> items;           // Array
    std::vector<FieldAssign> fields;         // Record
    std::vector<PersistentCallData> calls;   // Event
};

struct FieldAssign {
    const FieldInfo* field = nullptr;
    FieldValue value;
};

struct PersistentCallData {
    FieldValue target;  // None, Local or Object
    std::string method;
    const MethodInfo* methodInfo = nullptr;
    FieldValue arg;
    bool hasArg = false;
};

// Maps template-local targets to the live objects being built.
class ApplyContext {
public:
    virtual ~ApplyContext() = default;
    virtual Object* Resolve(const LocalTarget& t) const = 0;
};

// Tells which live objects belong to the tree being copied.
class SnapshotContext {
public:
    virtual ~SnapshotContext() = default;
    virtual bool Local(const Object* o, LocalTarget& out) const = 0;
};

// A C++ value type as the descriptors see it.
struct ValueType {
    FieldKind kind = FieldKind::Bool;
    std::type_index cppType = typeid(void);
    std::type_index refType = typeid(void);  // referent (refs), record type, enum type
    const ValueType* element = nullptr;      // Array
    std::vector<const ValueType*> eventArgs; // Event
    void (*apply)(void* dst, const FieldValue& v, const ApplyContext& ctx) = nullptr;
    void (*snapshot)(const void* src, FieldValue& out, const SnapshotContext& ctx) = nullptr;

    const TypeInfo* referent() const;   // refs and records; null when not registered
    const EnumInfo* enumInfo() const;   // enums; null when not registered
    std::string Describe() const;       // "int32", "Vector3", "Ref<TextAsset>", "array of string"...
};

class FieldInfo {
public:
    using ApplyFn = std::function<void(void*, const FieldValue&, const ApplyContext&)>;
    using SnapshotFn = std::function<void(const void*, FieldValue&, const SnapshotContext&)>;
    using AddressFn = std::function<void*(void*)>;

    FieldInfo(std::string name, const ValueType* type, FieldFlag flags, const TypeInfo* owner, ApplyFn apply,
              SnapshotFn snapshot, AddressFn address)
        : mName(std::move(name)), mType(type), mFlags(flags), mOwner(owner), mApply(std::move(apply)),
          mSnapshot(std::move(snapshot)), mAddress(std::move(address)) {}

    const std::string& name() const { return mName; }
    FieldKind kind() const { return mType->kind; }
    const ValueType& type() const { return *mType; }
    FieldFlag flags() const { return mFlags; }
    bool IsAuthored() const { return HasFlag(mFlags, FieldFlag::Authored); }
    bool IsScript() const { return HasFlag(mFlags, FieldFlag::Script); }
    bool IsReadOnly() const { return HasFlag(mFlags, FieldFlag::ReadOnly); }
    const TypeInfo* owner() const { return mOwner; }

    // `owner` is the address of an object of the owner type (TypeInfo::Cast for engine objects).
    void Apply(void* owner, const FieldValue& v, const ApplyContext& ctx) const { if (mApply) mApply(owner, v, ctx); }
    void Snapshot(const void* owner, FieldValue& out, const SnapshotContext& ctx) const { mSnapshot(owner, out, ctx); }
    // The member itself; null for properties (getter/setter pairs).
    void* Address(void* owner) const { return mAddress ? mAddress(owner) : nullptr; }
    template <class M>
    M* Ptr(void* owner) const {
        return mType->cppType == typeid(M) ? static_cast<M*>(Address(owner)) : nullptr;
    }

private:
    std::string mName;
    const ValueType* mType;
    FieldFlag mFlags;
    const TypeInfo* mOwner;
    ApplyFn mApply;
    SnapshotFn mSnapshot;
    AddressFn mAddress;
};

// A method templates may bind events to: no parameter or one of a field kind.
class MethodInfo {
public:
    using InvokeFn = std::function<void(void* self, const FieldValue* arg)>;
    MethodInfo(std::string name, const TypeInfo* owner, const ValueType* param, InvokeFn invoke)
        : mName(std::move(name)), mOwner(owner), mParam(param), mInvoke(std::move(invoke)) {}

    const std::string& name() const { return mName; }
    const TypeInfo* owner() const { return mOwner; }
    const ValueType* param() const { return mParam; }  // null: no parameter
    // Calls the method on `target` (an instance of the owner type); a missing arg passes the default value.
    // False when the target is not alive or not of the owner type.
    bool Invoke(Object* target, const FieldValue* arg) const;

private:
    std::string mName;
    const TypeInfo* mOwner;
    const ValueType* mParam;
    InvokeFn mInvoke;
};

template <class T> struct Codec;

}  // namespace Engine
