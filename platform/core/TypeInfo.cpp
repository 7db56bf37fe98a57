/*
 * Holds the process-wide tables that map C++ types and names to their descriptions, and the shared
 * code that turns references, events and records into field values. Registration fills the tables
 * through Add and AddEnum; lookups then return borrowed pointers into them. An event call carries
 * its method's description, and invoking it goes through MethodInfo, which checks the target's
 * type before casting. References inside a snapshot become local ones where the context knows the
 * object, and are resolved again on apply.
 */
#include "platform/core/TypeInfo.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Engine {
namespace {

// byType and enums own the descriptions; the other tables hold plain pointers to them. The
// descriptions sit on the heap behind unique_ptr, so a rehash does not move them.
struct Registry {
    std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> byType;
    std::unordered_map<std::string, const TypeInfo*> byFullName;
    std::unordered_map<std::string, std::vector<const TypeInfo*>> byShortName;
    std::vector<const TypeInfo*> order;
    std::unordered_map<std::type_index, std::unique_ptr<EnumInfo>> enums;
    std::unordered_map<std::string, const EnumInfo*> enumsByName;
};

Registry& Reg() {
    // Built on first use, so it exists before any registration that asks for it, whatever the
    // order of static initialisation.
    static Registry r;
    return r;
}

std::string ShortName(std::type_index t) {
    int status = 0;
    char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string full = (status == 0 && d) ? d : t.name();
    // __cxa_demangle allocates with malloc, so the buffer must go back through free, which accepts
    // null too.
    std::free(d);
    auto pos = full.rfind("::");
    return pos == std::string::npos ? full : full.substr(pos + 2);
}

}  // namespace

const char* FieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool: return "bool";
        case FieldKind::Int32: return "int32";
        case FieldKind::Int64: return "int64";
        case FieldKind::Float: return "float";
        case FieldKind::Double: return "double";
        case FieldKind::String: return "string";
        case FieldKind::Enum: return "enum";
        case FieldKind::Vector2: return "Vector2";
        case FieldKind::Vector3: return "Vector3";
        case FieldKind::Vector4: return "Vector4";
        case FieldKind::Quaternion: return "Quaternion";
        case FieldKind::Color: return "Color";
        case FieldKind::ObjectRef: return "object reference";
        case FieldKind::AssetRef: return "asset reference";
        case FieldKind::Record: return "record";
        case FieldKind::Array: return "array";
        case FieldKind::Event: return "event";
    }
    return "?";
}

const std::string* EnumInfo::NameOf(int64_t value) const {
    // When two names share a value, the first one listed is returned.
    for (const auto& [n, v] : members)
        if (v == value) return &n;
    return nullptr;
}

bool EnumInfo::ValueOf(std::string_view memberName, int64_t& out) const {
    for (const auto& [n, v] : members)
        if (n == memberName) {
            // out is written on a match alone; on failure the caller's value is unchanged.
            out = v;
            return true;
        }
    return false;
}

// Looked up at call time, so a field may be registered before the type it refers to; null when
// that type is not registered.
const TypeInfo* ValueType::referent() const { return TypeInfo::Find(refType); }
const EnumInfo* ValueType::enumInfo() const { return TypeInfo::FindEnum(refType); }

std::string ValueType::Describe() const {
    switch (kind) {
        case FieldKind::Enum: {
            const EnumInfo* e = enumInfo();
            return "enum " + (e ? e->name : ShortName(refType));
        }
        case FieldKind::ObjectRef:
        case FieldKind::AssetRef:
        case FieldKind::Record: {
            const TypeInfo* t = referent();
            std::string n = t ? t->name() : ShortName(refType);
            return kind == FieldKind::Record ? "record " + n : "Ref<" + n + ">";
        }
        // Recurses, so a vector of vectors of int32 reads "array of array of int32".
        case FieldKind::Array: return "array of " + (element ? element->Describe() : std::string("?"));
        default: return FieldKindName(kind);
    }
}

bool MethodInfo::Invoke(Object* target, const FieldValue* arg) const {
    // The type check must come before the cast: Cast is a static_cast and would accept a wrong
    // object. False means the method was not called.
    if (!IsAlive(target) || !mOwner->IsInstance(target)) return false;
    mInvoke(mOwner->Cast(target), arg);
    return true;
}

// ---- TypeInfo ------------------------------------------------------------------------------------

bool TypeInfo::IsSubclassOf(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->mBase)
        if (t == &other) return true;
    return false;
}

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    std::string key(fieldName);
    for (const TypeInfo* t = this; t; t = t->mBase)
        if (auto it = t->mFieldIndex.find(key); it != t->mFieldIndex.end()) return it->second;
    return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->mBase) chain.push_back(t);
    std::vector<const FieldInfo*> out;
    // Walks from the root base down. Base fields a, b and derived fields b, c give a, derived b,
    // c.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const FieldInfo& f : (*it)->mFields) {
            // A derived field of the same name hides the base one.
            if (FindField(f.name()) == &f) out.push_back(&f);
        }
    return out;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view methodName) const {
    for (const TypeInfo* t = this; t; t = t->mBase)
        for (const MethodInfo& m : t->mMethods)
            if (m.name() == methodName) return &m;
    return nullptr;
}

TypeInfo& TypeInfo::Add(std::unique_ptr<TypeInfo> t) {
    Registry& r = Reg();
    // Both checks run before the first insertion, so a duplicate leaves the tables unchanged.
    if (r.byType.count(t->mCppType)) throw std::logic_error("type registered twice: " + t->mFullName);
    if (r.byFullName.count(t->mFullName)) throw std::logic_error("type name registered twice: " + t->mFullName);
    TypeInfo& ref = *t;
    r.byFullName.emplace(ref.mFullName, &ref);
    r.byShortName[ref.mName].push_back(&ref);
    r.order.push_back(&ref);
    // Last, because it moves the pointer away; the lines above use ref, which stays valid as the
    // object itself does not move.
    r.byType.emplace(ref.mCppType, std::move(t));
    return ref;
}

const TypeInfo* TypeInfo::Find(std::string_view typeName) {
    Registry& r = Reg();
    std::string key(typeName);
    if (auto it = r.byFullName.find(key); it != r.byFullName.end()) return it->second;
    // A short name counts just while one type bears it: with A.Item and B.Item both registered,
    // Item finds nothing.
    if (auto it = r.byShortName.find(key); it != r.byShortName.end() && it->second.size() == 1) return it->second[0];
    return nullptr;
}

const TypeInfo* TypeInfo::Find(std::type_index t) {
    Registry& r = Reg();
    auto it = r.byType.find(t);
    return it == r.byType.end() ? nullptr : it->second.get();
}

bool TypeInfo::IsAmbiguous(std::string_view shortName) {
    Registry& r = Reg();
    auto it = r.byShortName.find(std::string(shortName));
    return it != r.byShortName.end() && it->second.size() > 1;
}

std::vector<const TypeInfo*> TypeInfo::All() { return Reg().order; }

void TypeInfo::AddEnum(std::unique_ptr<EnumInfo> e) {
    Registry& r = Reg();
    if (r.enums.count(e->cppType)) throw std::logic_error("enum registered twice: " + e->fullName);
    r.enumsByName[e->fullName] = e.get();
    // emplace keeps an existing entry, so of two enums with the same short name the first
    // registered answers to it.
    r.enumsByName.emplace(e->name, e.get());
    r.enums.emplace(e->cppType, std::move(e));
}

const EnumInfo* TypeInfo::FindEnum(std::type_index t) {
    Registry& r = Reg();
    auto it = r.enums.find(t);
    return it == r.enums.end() ? nullptr : it->second.get();
}

const EnumInfo* TypeInfo::FindEnum(std::string_view enumName) {
    Registry& r = Reg();
    auto it = r.enumsByName.find(std::string(enumName));
    return it == r.enumsByName.end() ? nullptr : it->second;
}

// ---- codec helpers -------------------------------------------------------------------------------

namespace detail {

void SnapshotRef(const Object* o, FieldValue& out, const SnapshotContext& c) {
    if (!IsAlive(o)) {
        out.tag = FieldValue::Tag::None;
        return;
    }
    // An object the context knows is stored as a local target, so a later apply can resolve it to
    // another object; others are held by a direct reference.
    if (c.Local(o, out.local)) {
        out.tag = FieldValue::Tag::Local;
    } else {
        out.tag = FieldValue::Tag::Object;
        out.obj = Ref<Object>(const_cast<Object*>(o));
    }
}

void ApplyCalls(PersistentEventBase& e, const FieldValue& v, const ApplyContext& c) {
    std::vector<PersistentEventBase::Call> calls;
    calls.reserve(v.calls.size());
    for (const PersistentCallData& d : v.calls) {
        PersistentEventBase::Call call;
        call.target = Ref<Object>(AsObject(d.target, c));
        call.method = d.method;
        call.methodInfo = d.methodInfo;
        call.hasArg = d.hasArg;
        call.arg = d.arg;
        // Resolved here because invocation applies arguments with NoLocals, which would turn a
        // local reference into null.
        if (call.arg.tag == FieldValue::Tag::Local) {
            call.arg.obj = Ref<Object>(c.Resolve(call.arg.local));
            call.arg.tag = FieldValue::Tag::Object;
        }
        calls.push_back(std::move(call));
    }
    e.SetPersistentCalls(std::move(calls));
}

void SnapshotCalls(const PersistentEventBase& e, FieldValue& out, const SnapshotContext& c) {
    out.tag = FieldValue::Tag::Calls;
    out.calls.clear();
    for (const auto& call : e.persistentCalls()) {
        PersistentCallData d;
        SnapshotRef(call.target.get(), d.target, c);
        d.method = call.method;
        d.methodInfo = call.methodInfo;
        d.hasArg = call.hasArg;
        d.arg = call.arg;
        // An object argument gets the same treatment as the target, the reverse of the step in
        // ApplyCalls.
        if (d.arg.tag == FieldValue::Tag::Object) SnapshotRef(d.arg.obj.get(), d.arg, c);
        out.calls.push_back(std::move(d));
    }
}

void SnapshotRecord(const void* src, std::type_index t, FieldValue& out, const SnapshotContext& c) {
    out.tag = FieldValue::Tag::Record;
    out.fields.clear();
    const TypeInfo* ti = TypeInfo::Find(t);
    // An unregistered type gives a record with no fields, which changes nothing when applied.
    if (!ti) return;
    for (const FieldInfo* f : ti->AllFields()) {
        if (!f->IsAuthored()) continue;
        FieldAssign fa;
        fa.field = f;
        f->Snapshot(src, fa.value, c);
        out.fields.push_back(std::move(fa));
    }
}

}  // namespace detail

// ---- persistent events ---------------------------------------------------------------------------

bool PersistentEventBase::AddPersistentCall(Object* target, const std::string& method, std::optional<FieldValue> arg) {
    if (!IsAlive(target)) return false;
    // The lookup uses the most-derived class, which must itself be registered; FindMethod then
    // searches its bases.
    const TypeInfo* t = TypeInfo::Of(*target);
    const MethodInfo* m = t ? t->FindMethod(method) : nullptr;
    if (!m) return false;
    Call c;
    c.target = Ref<Object>(target);
    c.method = method;
    c.methodInfo = m;
    c.hasArg = arg.has_value();
    if (arg) c.arg = std::move(*arg);
    mCalls.push_back(std::move(c));
    return true;
}

void PersistentEventBase::InvokePersistent(const FieldValue* dynamicArg, const std::type_index* dynamicType) const {
    // Copied: a call may rebind this event.
    std::vector<Call> calls = mCalls;
    for (const Call& c : calls) {
        Object* target = c.target.get();
        if (!target || !c.methodInfo) continue;
        const FieldValue* arg = nullptr;
        // The stored argument wins. The dynamic one is passed just when its type equals the
        // parameter's exactly; otherwise a method with a parameter runs with a default value. A
        // caller passing dynamicArg must pass dynamicType too.
        if (c.hasArg) arg = &c.arg;
        else if (dynamicArg && c.methodInfo->param() && c.methodInfo->param()->cppType == *dynamicType) arg = dynamicArg;
        c.methodInfo->Invoke(target, arg);
    }
}

}  // namespace Engine
