#pragma once
// Host objects in Lua: the userdata box, class descriptors and the per-state class registry.
// A box always holds a pointer to its class's own type (cls*), so base access goes through
// static_cast thunks recorded at registration; no cast ever goes through an unrelated void*.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/lua/LuaIdentityMap.h"
#include "platform/lua/LuaState.h"

namespace Engine::Lua::detail {

using CastFn = void* (*)(void*);

struct CastPath {
    std::array<CastFn, 8> steps{};
    uint8_t n = 0;
    void* Apply(void* p) const {
        for (uint8_t i = 0; i < n; ++i) p = steps[i](p);
        return p;
    }
};

// Finalized: __gc has run (a box whose finaliser a script called by hand stays unusable).
enum class BoxKind : uint8_t { Borrowed, Shared, Engine, Value, Finalized };
constexpr uint32_t kBoxMagic = 0x48756258;
// Box::slot of a fresh object not yet in the identity map.
constexpr uint32_t kIdentityPending = 0xFFFFFFFFu;

struct ClassInfo;

// The block of every host userdata. Value boxes keep their value right after the box; engine objects' boxes
// are EngineBoxes.
struct Box {
    uint32_t magic = kBoxMagic;
    BoxKind kind = BoxKind::Borrowed;
    uint32_t slot = 0;  // in the registry's identity array; 0: not entered; or kIdentityPending
    const ClassInfo* cls = nullptr;
    // Points at the object (a cls*); shares its ownership when kind is Shared, owns nothing otherwise.
    std::shared_ptr<void> owner;

    void* Ptr() const { return owner.get(); }

    // The life record of an engine object's box (kind Engine only).
    ObjectLife* Life() const;
    bool Alive() const {
        if (kind == BoxKind::Engine) {
            const ObjectLife* life = Life();
            return life->object && !life->object->IsDestroyed();
        }
        return kind != BoxKind::Finalized;
    }
};

// An engine object's box: the object is held weakly through its life record.
struct EngineBox : Box {
    std::shared_ptr<ObjectLife> life;
};

inline ObjectLife* Box::Life() const { return static_cast<const EngineBox*>(this)->life.get(); }

// Our box at idx, or null for any other value.
inline Box* ToBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) < sizeof(Box)) return nullptr;
    auto* b = static_cast<Box*>(lua_touserdata(L, idx));
    return b->magic == kBoxMagic ? b : nullptr;
}

// The box of exactly class `type` at idx, alive; raises "<where>: bad self (...)" or the destroyed error otherwise.
Box* CheckSelf(lua_State* L, int idx, const std::type_info& type, const char* where);

// A property or field: reads push one value, writes take the value at idx.
struct Accessor {
    virtual ~Accessor() = default;
    virtual void Get(lua_State* L, void* self) const = 0;
    virtual void Set(lua_State* L, void* self, int idx) const;
    bool writable = false;
};

// A flattened property slot of one class: the accessor and the cast from the class to its owner.
struct MemberRef {
    const Accessor* acc;
    CastPath path;
};

// One callable form of a method or constructor.
struct Overload {
    virtual ~Overload() = default;
    int minArgs = 0, maxArgs = 0;
    // 0 = not viable; higher is a better fit (arguments first..first+n-1).
    virtual int Match(lua_State* L, int first, int n) const = 0;
    // Pushes the results and returns their count.
    virtual int Invoke(lua_State* L, void* self, int first) const = 0;
};

struct MethodSet {
    std::string name;
    std::string qualified;  // "Tarvik.Foo.Bar", for messages
    ClassInfo* owner = nullptr;
    bool isStatic = false;
    std::vector<std::unique_ptr<Overload>> overloads;
    // The cast to owner from the derived class it was last called on.
    mutable const ClassInfo* lastDerived = nullptr;
    mutable const CastPath* lastPath = nullptr;
};

struct ClassInfo {
    ClassRegistry* registry = nullptr;
    std::string path;       // "Tarvik.Database.SqliteDataBase"
    std::string shortName;  // "SqliteDataBase"
    std::type_index type = typeid(void);
    bool engineObject = false;
    bool valueType = false;
    bool freshIdentity = true;  // fresh objects enter the identity map
    size_t valueSize = 0;
    void (*destroyValue)(void*) = nullptr;
    Waitable* (*asWaitable)(void*) = nullptr;
    // Integer keys (host lists): called with (object, key) / (object, key, value).
    lua_CFunction indexGet = nullptr;
    lua_CFunction indexSet = nullptr;

    struct BaseLink { ClassInfo* base; CastFn up; };
    struct DerivedLink { ClassInfo* cls; CastFn down; };  // down: dynamic_cast, null when not that class
    std::vector<BaseLink> bases;
    std::vector<DerivedLink> derived;
    std::unordered_map<const ClassInfo*, CastPath> ancestors;  // every base, transitively

    std::vector<std::pair<std::string, std::unique_ptr<Accessor>>> props;
    std::vector<std::pair<std::string, std::unique_ptr<Accessor>>> staticProps;
    std::vector<std::unique_ptr<MethodSet>> methods;
    std::vector<std::unique_ptr<MethodSet>> statics;
    std::unique_ptr<MethodSet> ctor;
    std::vector<int> methodFns;  // registry refs, parallel to methods

    std::deque<MemberRef> memberRefs;
    int metatableRef = LUA_NOREF;
    int membersRef = LUA_NOREF;
    int settersRef = LUA_NOREF;
    int classTableRef = LUA_NOREF;
    unsigned builtVersion = 0;

    // Cast from this class's pointer to `target`'s; null when unrelated.
    const CastPath* PathTo(const ClassInfo* target) const;
};

class ClassRegistry {
public:
    explicit ClassRegistry(lua_State* L);
    ~ClassRegistry();

    static ClassRegistry& Of(lua_State* L) { return LuaState::From(L).Classes(); }

    // By the type_info's address first (no hashing of the type name), then by type.
    ClassInfo* Find(const std::type_info& t) const {
        if (auto it = mByAddress.find(&t); it != mByAddress.end()) return it->second;
        ClassInfo* c = Find(std::type_index(t));
        if (c) mByAddress.emplace(&t, c);
        return c;
    }
    // Find(typeid(T)) remembered per type for this registry.
    template <class T> ClassInfo* FindOf() const {
        static std::pair<uint64_t, ClassInfo*> cache{0, nullptr};
        if (cache.first == mSerial) return cache.second;
        ClassInfo* c = Find(typeid(T));
        if (c) cache = {mSerial, c};
        return c;
    }
    ClassInfo* Find(std::type_index t) const {
        auto it = mByType.find(t);
        return it == mByType.end() ? nullptr : it->second;
    }
    ClassInfo* Require(const std::type_info& t) const;
    template <class T> ClassInfo* RequireOf() const {
        if (ClassInfo* c = FindOf<T>()) return c;
        return Require(typeid(T));
    }
    ClassInfo* FindByPath(const std::string& path) const;

    // Creates (or returns) the class for `t`, publishing its class table at Host.<path>.
    // publish = false keeps the class table out of Host (internal classes such as host lists).
    ClassInfo* Declare(lua_State* L, const std::type_info& t, const std::string& path, bool engineObject,
                       bool publish = true);
    void AddBase(ClassInfo* cls, ClassInfo* base, CastFn up, CastFn down);
    MethodSet* AddMethod(lua_State* L, ClassInfo* cls, const std::string& name, bool isStatic,
                         std::unique_ptr<Overload> o);
    void SetCtor(lua_State* L, ClassInfo* cls, std::unique_ptr<Overload> o);
    void AddProperty(ClassInfo* cls, const std::string& name, std::unique_ptr<Accessor> a, bool isStatic);
    // Adds a metamethod (operators, __tostring) to the instance metatable.
    void AddMetaMethod(lua_State* L, ClassInfo* cls, const std::string& event, std::unique_ptr<Overload> o);

    // Pushes a box for ptr (a cls*), reusing the userdata already made for the same object (`fresh`: the
    // object was just made, so there is none to look for).
    // A fresh object that owns itself enters the identity map only when host code first gets its address
    // (ExposeBox): until then nothing on the host side can push it again.
    void PushBox(lua_State* L, const ClassInfo* cls, void* ptr, const void* identity, BoxKind kind,
                 std::shared_ptr<void> owner, std::shared_ptr<ObjectLife> life, bool fresh = false);
    // Pushes a value box and returns the storage for the value (valueSize bytes).
    void* PushValueBox(lua_State* L, const ClassInfo* cls);
    // Moves ptr (a cls*) down to the deepest registered class its dynamic type matches.
    static void Descend(const ClassInfo*& cls, void*& ptr);

    // Enters the box at idx (kIdentityPending) in the identity map.
    void EnterIdentity(lua_State* L, int idx, Box* b);
    // Frees the identity slot of a finalised box.
    void ReleaseSlot(uint32_t slot);

    void Rebuild(lua_State* L, ClassInfo* cls);
    unsigned version() const { return mVersion; }
    // Every declared class and metamethod set (tools that walk what scripts can call).
    const std::vector<std::unique_ptr<ClassInfo>>& All() const { return mClasses; }
    const std::vector<std::unique_ptr<MethodSet>>& MetaMethods() const { return mMetaMethods; }

    [[noreturn]] static void DestroyedError(lua_State* L, const ClassInfo* cls, const char* member);
    // Formats the exception being handled (call inside a catch block only): argument errors get
    // `where` and the argument number counted from `first`; other exceptions keep their what().
    static std::string DescribeException(const std::string& where, int first);

private:
    static int MethodThunk(lua_State* L);
    static int InstanceIndex(lua_State* L);
    static int InstanceNewIndex(lua_State* L);
    static int InstanceGc(lua_State* L);
    static int InstanceToString(lua_State* L);
    static int ClassIndex(lua_State* L);
    static int ClassNewIndex(lua_State* L);
    void PushMethodFunction(lua_State* L, MethodSet* ms, int first);
    void InheritMetaMethod(ClassInfo* cls, MethodSet* ms);
    void EnterSlot(lua_State* L, int idx, Box* b, const void* identity);
    void PublishTable(lua_State* L, const std::string& path);

    lua_State* mL;
    std::unordered_map<std::type_index, ClassInfo*> mByType;
    mutable std::unordered_map<const std::type_info*, ClassInfo*> mByAddress;
    const uint64_t mSerial;  // unique per registry, so per-type caches never outlive theirs
    std::vector<std::unique_ptr<ClassInfo>> mClasses;
    std::vector<std::unique_ptr<MethodSet>> mMetaMethods;
    // Identity: object address -> slot; the weak-valued array at mCacheRef holds each slot's userdata.
    // Slots are recycled when their box is finalised, so making objects never grows or rehashes the array.
    IdentityMap mIdentity;
    std::vector<const void*> mSlotKeys;  // slot -> address (slot 0 unused)
    std::vector<uint32_t> mFreeSlots;
    int mCacheRef = LUA_NOREF;
    unsigned mVersion = 1;
};

// Call before host code gets the object of the box at idx: a fresh object enters the identity map then.
inline void ExposeBox(lua_State* L, int idx, Box* b) {
    if (b->slot == kIdentityPending) [[unlikely]] b->cls->registry->EnterIdentity(L, idx, b);
}

// Pushes the table at Host.<path> (creating missing levels). "Tarvik.Database" -> Host.Tarvik.Database.
void PushHostPath(lua_State* L, const std::string& path);

}  // namespace Engine::Lua::detail
