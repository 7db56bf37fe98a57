/*
 * Implements the registry that maps C++ types to Lua metatables and class tables, and the C
 * functions Lua calls on them. Declarations change ClassInfo and raise mVersion; the first
 * instance access afterwards sees the difference and rebuilds the flat member tables. Objects
 * reach Lua through PushBox, which reuses the existing userdata for an object where it can, or
 * through PushValueBox, which stores a copy without identity. Method calls go through MethodThunk,
 * properties through the index handlers, and both shift the object pointer along a CastPath to the
 * declaring class. InstanceGc ends a box's life and returns its slot.
 */
#include "platform/lua/LuaClass.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>

namespace Engine::Lua::detail {

namespace {
// Publish in LuaBind.h spells the same key out, so the two must change together.
const char* kHostKey = "hub.Host";

// "A.B.C" gives "C"; a path without a dot is returned whole.
std::string LastSegment(const std::string& path) {
    auto dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

// The key's text without converting it in place (numbers stay numbers).
const char* KeyText(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING ? lua_tostring(L, idx) : "?"; }

// Empties the table in place, because the metatable closures hold this very table as an upvalue
// and would not see a replacement.
void ClearTable(lua_State* L, int idx) {
    idx = lua_absindex(L, idx);
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        // Setting an existing field to nil is allowed during lua_next. The rawset consumes the
        // copied key and the nil, leaving the original key on top for the next step.
        lua_rawset(L, idx);
    }
}

// Raises the error of a host metamethod or function given something other than its own object at idx.
[[noreturn]] void BadSelf(lua_State* L, int idx, const char* where, const char* expected) {
    const char* got = luaL_typename(L, idx);
    // For a host object the class path says more than "userdata", so it replaces the Lua type
    // name.
    if (Box* b = ToBox(L, idx)) got = b->cls->path.c_str();
    luaL_error(L, "%s: bad self (%s expected, got %s)", where, expected, got);
    std::abort();  // not reached
}

// The box at 1 of exactly the class `cls` (the metatable's), dead or alive.
Box* MetaSelf(lua_State* L, const ClassInfo* cls, const char* event) {
    Box* b = ToBox(L, 1);
    // Compares the exact class, since each class has its own metatable whose closures carry that
    // class. A mismatch means the handler was called with something other than its own object.
    if (!b || b->cls != cls) BadSelf(L, 1, (cls->path + "." + event).c_str(), cls->path.c_str());
    return b;
}
}  // namespace

// Requires exactly the given type, without looking at base classes. The type is checked before
// liveness so that a wrong object is reported as wrong even if it is also destroyed.
Box* CheckSelf(lua_State* L, int idx, const std::type_info& type, const char* where) {
    Box* b = ToBox(L, idx);
    if (!b || b->cls->type != std::type_index(type)) {
        const ClassInfo* known = ClassRegistry::Of(L).Find(type);
        BadSelf(L, idx, where, known ? known->path.c_str() : "host object");
    }
    if (!b->Alive()) ClassRegistry::DestroyedError(L, b->cls, where);
    ExposeBox(L, idx, b);
    return b;
}

// Reached by accessors without a setter. It throws instead of raising a Lua error, so the calling
// handler can convert it like other failures.
void Accessor::Set(lua_State*, void*, int) const { throw std::logic_error("read-only member"); }

// Null means target is neither this class nor one of its bases. For the class itself an empty path
// is returned; it is static so the pointer stays valid after the call, as MethodThunk's cache
// needs.
const CastPath* ClassInfo::PathTo(const ClassInfo* target) const {
    static const CastPath kSame{};
    if (target == this) return &kSame;
    auto it = ancestors.find(target);
    return it == ancestors.end() ? nullptr : &it->second;  // map nodes stay put as bases are added
}

// Leaves one table on the stack, creating missing levels. For "A.B" it goes from Host to A to B;
// an empty path leaves Host itself.
void PushHostPath(lua_State* L, const std::string& path) {
    lua_getfield(L, LUA_REGISTRYINDEX, kHostKey);
    size_t start = 0;
    while (start < path.size()) {
        size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Something at this name that is not a table is replaced by a new one.
        if (lua_getfield(L, -1, part.c_str()) != LUA_TTABLE) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, part.c_str());
        }
        // Drops the parent, so the stack holds just the current level however deep the path is.
        lua_remove(L, -2);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
}

namespace {
// Atomic because registries may be created on different threads. Counting up before use makes the
// first serial 1.
std::atomic<uint64_t> gRegistrySerial{0};
}

ClassRegistry::ClassRegistry(lua_State* L) : mL(L), mSerial(++gRegistrySerial) {
    lua_newtable(L);
    lua_newtable(L);
    // Weak values let the cache find a live userdata without keeping it alive; a strong table
    // would stop boxes from being collected.
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    mCacheRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // Slot 0 is given up so that a 0 from the identity lookup can mean "no box".
    mSlotKeys.push_back(nullptr);  // slots count from 1
}

ClassRegistry::~ClassRegistry() = default;

ClassInfo* ClassRegistry::Require(const std::type_info& t) const {
    ClassInfo* c = Find(t);
    if (!c) throw std::logic_error("host type " + DemangleShort(t) + " is not published to scripts");
    return c;
}

// Searches classes declared with publish off as well, so their paths also count as taken.
ClassInfo* ClassRegistry::FindByPath(const std::string& path) const {
    for (auto& c : mClasses)
        if (c->path == path) return c.get();
    return nullptr;
}

ClassInfo* ClassRegistry::Declare(lua_State* L, const std::type_info& t, const std::string& path, bool engineObject,
                                  bool publish) {
    // The type decides, not the path: a second call for the same type returns the first
    // declaration unchanged.
    if (ClassInfo* existing = Find(t)) return existing;
    if (publish && FindByPath(path)) throw std::logic_error("another host type is already published as " + path);
    auto info = std::make_unique<ClassInfo>();
    // This address goes into the Lua closures as light userdata. The object is on the heap behind
    // a unique_ptr, so it stays put when mClasses grows.
    ClassInfo* c = info.get();
    c->registry = this;
    c->path = path;
    c->shortName = LastSegment(path);
    c->type = std::type_index(t);
    c->engineObject = engineObject;

    // Instance metatable with its members/setters tables as upvalues.
    lua_newtable(L);
    lua_newtable(L);
    // The members table is needed twice: a copy goes into the registry so Rebuild can refill it,
    // and the one left on the stack becomes upvalue 1 of __index. It stays empty until the first
    // access.
    lua_pushvalue(L, -1);
    c->membersRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, c);
    lua_pushcclosure(L, &InstanceIndex, 2);
    lua_setfield(L, -2, "__index");
    lua_newtable(L);
    lua_pushvalue(L, -1);
    c->settersRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, c);
    lua_pushcclosure(L, &InstanceNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    lua_pushlightuserdata(L, c);
    lua_pushcclosure(L, &InstanceGc, 1);
    lua_setfield(L, -2, "__gc");
    lua_pushlightuserdata(L, c);
    lua_pushcclosure(L, &InstanceToString, 1);
    lua_setfield(L, -2, "__tostring");
    lua_pushstring(L, path.c_str());
    lua_setfield(L, -2, "__name");
    // What getmetatable() shows scripts: the class name only, never the metatable itself.
    lua_createtable(L, 0, 1);
    lua_pushstring(L, path.c_str());
    lua_setfield(L, -2, "__name");
    lua_setfield(L, -2, "__metatable");
    c->metatableRef = luaL_ref(L, LUA_REGISTRYINDEX);

    // Class table: statics as plain fields, static properties and base statics through its metatable.
    lua_newtable(L);
    lua_newtable(L);
    // Lua calls these two handlers just for keys missing from the class table, so static functions
    // and constants are found without them.
    lua_pushlightuserdata(L, c);
    lua_pushcclosure(L, &ClassIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, c);
    lua_pushcclosure(L, &ClassNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    // One copy goes into the registry, the other stays on the stack for the publishing step or the
    // final pop.
    lua_pushvalue(L, -1);
    c->classTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    if (publish) {
        auto dot = path.rfind('.');
        if (dot == std::string::npos) {
            lua_getfield(L, LUA_REGISTRYINDEX, kHostKey);
        } else {
            PushHostPath(L, path.substr(0, dot));
        }
        // Puts the parent table below the class table, which the relative indexes that follow rely
        // on.
        lua_insert(L, -2);
        // A plain table already at this path (a nested name published first, such as an enum) is merged in.
        if (lua_getfield(L, -2, c->shortName.c_str()) == LUA_TTABLE && !lua_getmetatable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                // The stack is parent, class, old table, key, value. A second key slipped under
                // the value gives rawset its pair, puts the class table at -5 and leaves the first
                // key for lua_next.
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, -5);
            }
        } else if (lua_istable(L, -1)) {
            lua_pop(L, 1);  // the metatable
        }
        lua_pop(L, 1);
        lua_setfield(L, -2, c->shortName.c_str());
    }
    // Drops the parent table if the class was published, otherwise the class table itself.
    lua_pop(L, 1);

    mByType[c->type] = c;
    mClasses.push_back(std::move(info));
    // Makes the built member tables of existing classes count as stale.
    ++mVersion;
    return c;
}

void ClassRegistry::AddBase(ClassInfo* cls, ClassInfo* base, CastFn up, CastFn down) {
    cls->bases.push_back({base, up});
    // The first path found to an ancestor is kept, so a class reached through two bases keeps the
    // path of the base added first.
    if (!cls->ancestors.count(base)) {
        CastPath p;
        p.steps[p.n++] = up;
        cls->ancestors[base] = p;
    }
    // Lengthens the base's paths by the new step. With C deriving from B and B from A, the path
    // from C to A is C to B, then B to A. Ancestors the base gains later are not copied.
    for (auto& [anc, path] : base->ancestors) {
        if (cls->ancestors.count(anc)) continue;
        if (path.n + 1 > static_cast<int>(path.steps.size())) throw std::logic_error("class hierarchy too deep");
        CastPath p;
        p.steps[p.n++] = up;
        for (uint8_t i = 0; i < path.n; ++i) p.steps[p.n++] = path.steps[i];
        cls->ancestors[anc] = p;
    }
    // The link downwards is used by Descend to find the real class of an object given as its base.
    if (down) base->derived.push_back({cls, down});
    // Operators and __tostring of the bases apply to the derived class unless it has its own.
    for (auto& ms : mMetaMethods) {
        if (ms->owner == cls || !cls->ancestors.count(ms->owner)) continue;
        InheritMetaMethod(cls, ms.get());
    }
    ++mVersion;
}

void ClassRegistry::InheritMetaMethod(ClassInfo* cls, MethodSet* ms) {
    for (auto& own : mMetaMethods)
        if (own->owner == cls && own->name == ms->name) return;
    lua_rawgeti(mL, LUA_REGISTRYINDEX, cls->metatableRef);
    // Shares the base's MethodSet, so overloads added to the base operator later work for the
    // derived class as well.
    PushMethodFunction(mL, ms, 1);
    lua_setfield(mL, -2, ms->name.c_str());
    lua_pop(mL, 1);
}

// Upvalue 1 is the overload set and upvalue 2 the stack index of the first script argument. The
// set is held by raw pointer, so it must live as long as the function can be called.
void ClassRegistry::PushMethodFunction(lua_State* L, MethodSet* ms, int first) {
    lua_pushlightuserdata(L, ms);
    lua_pushinteger(L, first);
    lua_pushcclosure(L, &MethodThunk, 2);
}

MethodSet* ClassRegistry::AddMethod(lua_State* L, ClassInfo* cls, const std::string& name, bool isStatic,
                                    std::unique_ptr<Overload> o) {
    auto& list = isStatic ? cls->statics : cls->methods;
    for (auto& ms : list) {
        if (ms->name == name) {
            // The Lua function already points at this set and sees the new overload at once; no
            // new closure and no version change are needed.
            ms->overloads.push_back(std::move(o));
            return ms.get();
        }
    }
    auto ms = std::make_unique<MethodSet>();
    ms->name = name;
    ms->qualified = cls->path + "." + name;
    ms->owner = cls;
    ms->isStatic = isStatic;
    ms->overloads.push_back(std::move(o));
    MethodSet* raw = ms.get();
    list.push_back(std::move(ms));
    // Instance methods have self at 1 and arguments from 2; static ones start at 1.
    PushMethodFunction(L, raw, isStatic ? 1 : 2);
    if (isStatic) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classTableRef);
        lua_insert(L, -2);
        lua_setfield(L, -2, name.c_str());
        lua_pop(L, 1);
    } else {
        // methodFns runs parallel to methods, and Rebuild pairs them by index, so both lists must
        // grow together. The function becomes visible when the version change below triggers a
        // rebuild.
        cls->methodFns.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    }
    ++mVersion;
    return raw;
}

void ClassRegistry::SetCtor(lua_State* L, ClassInfo* cls, std::unique_ptr<Overload> o) {
    if (!cls->ctor) {
        cls->ctor = std::make_unique<MethodSet>();
        cls->ctor->name = "New";
        cls->ctor->qualified = cls->path;
        cls->ctor->owner = cls;
        cls->ctor->isStatic = true;
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classTableRef);
        PushMethodFunction(L, cls->ctor.get(), 1);
        lua_setfield(L, -2, "New");
        lua_getmetatable(L, -1);
        // Host.X(...) arrives through __call with the class table as argument 1, so the script's
        // arguments start at 2. Host.X.New(...) has them from 1.
        PushMethodFunction(L, cls->ctor.get(), 2);
        lua_setfield(L, -2, "__call");
        lua_pop(L, 2);
    }
    cls->ctor->overloads.push_back(std::move(o));
}

void ClassRegistry::AddProperty(ClassInfo* cls, const std::string& name, std::unique_ptr<Accessor> a, bool isStatic) {
    auto& list = isStatic ? cls->staticProps : cls->props;
    for (auto& p : list) {
        if (p.first == name) {
            // This destroys the old accessor, whose raw pointer may still sit in built member
            // tables. The version change forces a rebuild before it could be used.
            p.second = std::move(a);
            ++mVersion;
            return;
        }
    }
    list.emplace_back(name, std::move(a));
    ++mVersion;
}

void ClassRegistry::AddMetaMethod(lua_State* L, ClassInfo* cls, const std::string& event, std::unique_ptr<Overload> o) {
    for (auto& ms : mMetaMethods) {
        if (ms->owner == cls && ms->name == event) {
            ms->overloads.push_back(std::move(o));
            return;
        }
    }
    auto ms = std::make_unique<MethodSet>();
    ms->name = event;
    ms->qualified = cls->path + "." + event;
    ms->owner = cls;
    // Treated as static so that MethodThunk skips the self check and reads both operands as
    // arguments.
    ms->isStatic = true;
    ms->overloads.push_back(std::move(o));
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
    PushMethodFunction(L, ms.get(), 1);
    // Overwrites a handler Declare installed under the same name, such as the default __tostring.
    lua_setfield(L, -2, event.c_str());
    lua_pop(L, 1);
    MethodSet* raw = ms.get();
    mMetaMethods.push_back(std::move(ms));
    // Serves classes already linked to this one; AddBase does the same for links made later, so
    // operators and bases can be declared in either order.
    for (auto& c : mClasses)
        if (c->ancestors.count(cls)) InheritMetaMethod(c.get(), raw);
}

// Pushes the userdata for an object, reusing the present one where it still fits. fresh says the
// object was just made, so the identity lookup is skipped.
void ClassRegistry::PushBox(lua_State* L, const ClassInfo* cls, void* ptr, const void* identity, BoxKind kind,
                            std::shared_ptr<void> owner, std::shared_ptr<ObjectLife> life, bool fresh) {
    if (!fresh) {
        if (const uint32_t slot = mIdentity.Find(identity)) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, mCacheRef);
            // Nil once the collector has found the box dead (its finaliser frees the slot later).
            if (lua_rawgeti(L, -1, slot) == LUA_TUSERDATA) {
                auto* b = static_cast<Box*>(lua_touserdata(L, -1));
                // Class and address must both match, because the first member of an object can
                // share its address. For engine objects the life record must match too, since a
                // new object may be created at a destroyed one's address.
                if (b->cls == cls && b->Ptr() == ptr &&
                    (kind != BoxKind::Engine || (b->kind == BoxKind::Engine && b->Life() == life.get()))) {
                    // A box that merely pointed at the object now receives an owner, and from here
                    // on keeps the object alive.
                    if (kind == BoxKind::Shared && b->kind == BoxKind::Borrowed) {
                        b->owner = std::shared_ptr<void>(std::move(owner), ptr);
                        b->kind = BoxKind::Shared;
                    }
                    lua_remove(L, -2);
                    return;
                }
            }
            lua_pop(L, 2);
        }
    }
    Box* b;
    if (kind == BoxKind::Engine) {
        auto* e = new (lua_newuserdatauv(L, sizeof(EngineBox), 0)) EngineBox;
        e->life = std::move(life);
        b = e;
    } else {
        b = new (lua_newuserdatauv(L, sizeof(Box), 0)) Box;
    }
    b->kind = kind;
    b->cls = cls;
    // The aliasing constructor shares the owner's count but points at ptr. With an empty owner it
    // owns nothing and still returns ptr, which is how borrowed boxes work.
    b->owner = std::shared_ptr<void>(std::move(owner), ptr);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
    lua_setmetatable(L, -2);
    // Registration may be put off only when identity and pointer are equal, because EnterIdentity
    // later has just the pointer to go by. Classes without fresh identity skip it altogether.
    if (fresh && (!cls->freshIdentity || identity == ptr)) {
        if (cls->freshIdentity) b->slot = kIdentityPending;
        return;
    }
    EnterSlot(L, -1, b, identity);
}

void ClassRegistry::EnterIdentity(lua_State* L, int idx, Box* b) { EnterSlot(L, idx, b, b->Ptr()); }

void ClassRegistry::EnterSlot(lua_State* L, int idx, Box* b, const void* identity) {
    // Made absolute because the cache table pushed below would shift a relative index.
    idx = lua_absindex(L, idx);
    uint32_t slot;
    if (mFreeSlots.empty()) {
        slot = static_cast<uint32_t>(mSlotKeys.size());
        // mSlotKeys remembers the identity of each slot, so ReleaseSlot can find the map entry
        // from the slot number alone.
        mSlotKeys.push_back(identity);
    } else {
        slot = mFreeSlots.back();
        mFreeSlots.pop_back();
        mSlotKeys[slot] = identity;
    }
    b->slot = slot;
    // If an older box had this identity, the new slot takes its place in the map while the old
    // slot stays in use until that box is finalised.
    mIdentity.Set(identity, slot);
    lua_rawgeti(L, LUA_REGISTRYINDEX, mCacheRef);
    lua_pushvalue(L, idx);
    lua_rawseti(L, -2, slot);
    lua_pop(L, 1);
}

void ClassRegistry::ReleaseSlot(uint32_t slot) {
    // The slot goes along with the key because a newer box may have taken over the identity. The
    // cache entry needs no clearing, since Lua drops weak values before it runs their finalisers.
    mIdentity.Erase(mSlotKeys[slot], slot);
    mSlotKeys[slot] = nullptr;
    mFreeSlots.push_back(slot);
}

// Returns raw storage in which the caller must construct the value. InstanceGc runs destroyValue
// on it, so it must not stay unconstructed. No slot is entered, so a value pushed twice is two
// userdata.
void* ClassRegistry::PushValueBox(lua_State* L, const ClassInfo* cls) {
    constexpr size_t kAlign = alignof(std::max_align_t);
    // Rounds the box size up to the next aligned offset. With a 40-byte box and 16-byte alignment,
    // (40 + 15) / 16 * 16 puts the value at 48.
    constexpr size_t kValueAt = (sizeof(Box) + kAlign - 1) / kAlign * kAlign;
    void* mem = lua_newuserdatauv(L, kValueAt + cls->valueSize, 0);
    auto* b = new (mem) Box;
    b->kind = BoxKind::Value;
    b->cls = cls;
    // Aliases an empty owner, so there is no control block. Value classes without a finaliser
    // depend on this, as nothing would release one.
    b->owner = std::shared_ptr<void>(std::shared_ptr<void>(), static_cast<char*>(mem) + kValueAt);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
    lua_setmetatable(L, -2);
    return b->Ptr();
}

// Replaces a base class and pointer by the most derived published ones. An object of class C given
// as A moves from A to B and then to C; with several matching branches, the one linked first is
// taken.
void ClassRegistry::Descend(const ClassInfo*& cls, void*& ptr) {
    for (bool moved = true; moved;) {
        moved = false;
        for (auto& d : cls->derived) {
            if (void* q = d.down(ptr)) {
                cls = d.cls;
                ptr = q;
                moved = true;
                // The loop must stop here because it is still walking the derived list of the
                // previous class.
                break;
            }
        }
    }
}

void ClassRegistry::Rebuild(lua_State* L, ClassInfo* cls) {
    // Clears both tables before memberRefs, since their light userdata point into that list.
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->membersRef);
    ClearTable(L, -1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->settersRef);
    ClearTable(L, -1);
    cls->memberRefs.clear();
    const int members = lua_absindex(L, -2), setters = lua_absindex(L, -1);

    struct Filler {
        lua_State* L;
        ClassInfo* target;
        int members, setters;
        void Fill(const ClassInfo* owner, const CastPath& path) {
            // Bases are filled first, so the class's own members overwrite inherited ones of the
            // same name. The path grows by one cast per level and is used to reach the base part
            // of the object.
            for (auto& b : owner->bases) {
                CastPath p = path;
                if (p.n >= p.steps.size()) throw std::logic_error("class hierarchy too deep");
                p.steps[p.n++] = b.up;
                Fill(b.base, p);
            }
            for (size_t i = 0; i < owner->methods.size(); ++i) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, owner->methodFns[i]);
                lua_setfield(L, members, owner->methods[i]->name.c_str());
            }
            for (auto& [name, acc] : owner->props) {
                target->memberRefs.push_back({acc.get(), path});
                // This address is stored in Lua, so memberRefs must be a container that does not
                // move its elements when it grows.
                MemberRef* m = &target->memberRefs.back();
                lua_pushlightuserdata(L, m);
                lua_setfield(L, members, name.c_str());
                // A read-only redeclaration hides a base's writable member of the same name.
                if (acc->writable) lua_pushlightuserdata(L, m); else lua_pushnil(L);
                lua_setfield(L, setters, name.c_str());
            }
        }
    } filler{L, cls, members, setters};
    filler.Fill(cls, CastPath{});
    lua_pop(L, 2);
    cls->builtVersion = mVersion;
}

void ClassRegistry::DestroyedError(lua_State* L, const ClassInfo* cls, const char* member) {
    luaL_error(L, "attempt to access '%s' of a destroyed %s", member ? member : "?", cls->path.c_str());
    std::abort();  // not reached
}

// Must be called from inside a catch handler, because the bare throw needs a current exception.
// Stack indexes become argument numbers: index 3 with first at 2 is argument 2.
std::string ClassRegistry::DescribeException(const std::string& where, int first) {
    try {
        throw;
    } catch (const ArgError& e) {
        return where + ": bad argument #" + std::to_string(e.arg() - first + 1) + " (" + e.what() + ")";
    } catch (const std::exception& e) {
        return e.what();
    }
}

int ClassRegistry::MethodThunk(lua_State* L) {
    auto* ms = static_cast<const MethodSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int first = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
    void* self = nullptr;
    if (!ms->isStatic) {
        Box* b = ToBox(L, 1);
        if (!b) {
            return luaL_error(L, "%s: bad self (%s expected, got %s; call methods with ':')", ms->qualified.c_str(),
                              ms->owner->path.c_str(), luaL_typename(L, 1));
        }
        if (!b->Alive()) DestroyedError(L, b->cls, ms->name.c_str());
        ExposeBox(L, 1, b);
        // Fast path for an object of the declaring class itself, whose pointer needs no cast.
        if (b->cls == ms->owner) {
            self = b->Ptr();
        } else {
            // Inherited: the cast path of the class last seen, else looked up (and remembered).
            if (ms->lastDerived != b->cls) {
                const CastPath* p = b->cls->PathTo(ms->owner);
                if (!p) {
                    return luaL_error(L, "%s: bad self (%s expected, got %s)", ms->qualified.c_str(),
                                      ms->owner->path.c_str(), b->cls->path.c_str());
                }
                ms->lastPath = p;
                ms->lastDerived = b->cls;
            }
            // Shifts the pointer to the part of the object that belongs to the declaring class, as
            // the wrapper casts it back without any check.
            self = ms->lastPath->Apply(b->Ptr());
        }
    }
    // For obj:f(a, b) the top is 3 and first is 2, giving 2 arguments. The max guards against a
    // stack shorter than first.
    const int n = std::max(0, lua_gettop(L) - first + 1);
    const Overload* chosen = nullptr;
    // A single overload is called without scoring, so a bad argument gives an error that names it
    // instead of a general "no overload" message. Extra arguments are ignored.
    if (ms->overloads.size() == 1) {
        chosen = ms->overloads[0].get();
    } else {
        int best = 0;
        for (auto& o : ms->overloads) {
            if (n < o->minArgs || n > o->maxArgs) continue;
            int score = o->Match(L, first, n);
            // The comparison is strict: a score of 0 is not chosen, and on a tie the overload
            // registered first wins.
            if (score > best) {
                best = score;
                chosen = o.get();
            }
        }
        if (!chosen) {
            std::string types;
            for (int i = 0; i < n; ++i) {
                if (i) types += ", ";
                types += luaL_typename(L, first + i);
                if (lua_isinteger(L, first + i)) types += "(integer)";
            }
            return luaL_error(L, "%s: no overload takes (%s)", ms->qualified.c_str(), types.c_str());
        }
    }
    std::string message;
    try {
        return chosen->Invoke(L, self, first);
    } catch (const std::exception&) {
        message = DescribeException(ms->qualified, first);
    }
    lua_pushlstring(L, message.data(), message.size());
    return lua_error(L);
}

int ClassRegistry::InstanceIndex(lua_State* L) {
    auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    Box* b = MetaSelf(L, cls, "__index");
    // Rebuilding here instead of at each declaration means a long run of registrations costs one
    // rebuild at the next access. It must come before the lookup, which may otherwise return
    // pointers to replaced accessors.
    if (cls->builtVersion != cls->registry->mVersion) cls->registry->Rebuild(L, cls);
    lua_pushvalue(L, 2);
    const int t = lua_rawget(L, lua_upvalueindex(1));
    if (!b->Alive()) DestroyedError(L, cls, KeyText(L, 2));
    // Light userdata marks a property. Anything else is a method function, or nil for an unknown
    // name, which is returned without an error.
    if (t != LUA_TLIGHTUSERDATA) {
        if (t == LUA_TNIL && cls->indexGet && lua_type(L, 2) == LUA_TNUMBER) {
            // The indexer works on the raw stack, so it is cut back to object and key.
            lua_settop(L, 2);
            return cls->indexGet(L);
        }
        return 1;
    }
    auto* m = static_cast<const MemberRef*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    ExposeBox(L, 1, b);
    std::string message;
    try {
        // The path turns the box's pointer into one to the class that declared the property.
        m->acc->Get(L, m->path.Apply(b->Ptr()));
        return 1;
    } catch (const std::exception& e) {
        message = e.what();
    }
    lua_pushlstring(L, message.data(), message.size());
    return lua_error(L);
}

int ClassRegistry::InstanceNewIndex(lua_State* L) {
    auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    Box* b = MetaSelf(L, cls, "__newindex");
    if (cls->builtVersion != cls->registry->mVersion) cls->registry->Rebuild(L, cls);
    const char* key = KeyText(L, 2);
    if (!b->Alive()) DestroyedError(L, cls, key);
    // Numeric keys go to the indexer before any member lookup.
    if (cls->indexSet && lua_type(L, 2) == LUA_TNUMBER) return cls->indexSet(L);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA) {
        // No setter was found. The members table tells an existing member that cannot be assigned,
        // methods included, from a name that does not exist.
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->membersRef);
        lua_pushvalue(L, 2);
        if (lua_rawget(L, -2) != LUA_TNIL) return luaL_error(L, "%s.%s is read-only", cls->path.c_str(), key);
        return luaL_error(L, "%s has no member '%s'", cls->path.c_str(), key);
    }
    auto* m = static_cast<const MemberRef*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    ExposeBox(L, 1, b);
    std::string message;
    try {
        m->acc->Set(L, m->path.Apply(b->Ptr()), 3);
        return 0;
    } catch (const ArgError& e) {
        // An assignment has one value, so the argument number is left out and the member is named
        // instead.
        message = cls->path + "." + (key) + ": bad value (" + e.what() + ")";
    } catch (const std::exception& e) {
        message = e.what();
    }
    lua_pushlstring(L, message.data(), message.size());
    return lua_error(L);
}

int ClassRegistry::InstanceGc(lua_State* L) {
    auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    Box* b = MetaSelf(L, cls, "__gc");
    if (b->kind == BoxKind::Finalized) return 0;  // a finaliser runs once
    // Lua frees the block without running C++ destructors, so the value, the life record and the
    // owner are each released by hand in this function.
    if (b->kind == BoxKind::Value && cls->destroyValue) cls->destroyValue(b->Ptr());
    if (b->kind == BoxKind::Engine) static_cast<EngineBox*>(b)->life.reset();
    // The block stays a box (Lua frees the memory): a finalized one reads as destroyed.
    b->kind = BoxKind::Finalized;
    // Setting the slot to 0 first ensures it is returned once. A pending box has no slot to
    // return, as it was not entered in the map.
    if (const uint32_t slot = std::exchange(b->slot, 0); slot && slot != kIdentityPending)
        cls->registry->ReleaseSlot(slot);
    // Comes last because it may run the object's destructor; by then the box already reads as
    // destroyed and its slot is free.
    b->owner.reset();
    return 0;
}

int ClassRegistry::InstanceToString(lua_State* L) {
    auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    Box* b = MetaSelf(L, cls, "__tostring");
    // Destroyed objects are described, not refused, so printing one does not raise an error.
    if (b->kind == BoxKind::Finalized) {
        lua_pushfstring(L, "null (%s)", cls->path.c_str());
        return 1;
    }
    if (b->kind == BoxKind::Engine) {
        if (b->Alive()) {
            lua_pushstring(L, b->Life()->object->ToString().c_str());
        } else {
            lua_pushfstring(L, "null (%s)", b->cls->path.c_str());
        }
        return 1;
    }
    lua_pushfstring(L, "%s: %p", b->cls->path.c_str(), b->Ptr());
    return 1;
}

int ClassRegistry::ClassIndex(lua_State* L) {
    auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    // Other key types have no static member, and returning no result reads as nil.
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    const char* key = lua_tostring(L, 2);
    for (auto& [name, acc] : cls->staticProps) {
        if (name != key) continue;
        std::string message;
        try {
            acc->Get(L, nullptr);
            return 1;
        } catch (const std::exception& e) {
            message = e.what();
        }
        lua_pushlstring(L, message.data(), message.size());
        return lua_error(L);
    }
    for (auto& b : cls->bases) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, b.base->classTableRef);
        // This lookup runs the base's own ClassIndex if needed, so the search climbs the hierarchy
        // by itself. A nil result counts as not found and the next base is tried.
        if (lua_getfield(L, -1, key) != LUA_TNIL) return 1;
        lua_pop(L, 2);
    }
    return 0;
}

int ClassRegistry::ClassNewIndex(lua_State* L) {
    auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (lua_type(L, 2) == LUA_TSTRING) {
        const char* key = lua_tostring(L, 2);
        // Looks for a static property in the class and then along the first base of each level, so
        // assigning an inherited one reaches its setter instead of creating a field here.
        for (const ClassInfo* c = cls; c;) {
            for (auto& [name, acc] : c->staticProps) {
                if (name != key) continue;
                if (!acc->writable) return luaL_error(L, "%s.%s is read-only", c->path.c_str(), key);
                std::string message;
                try {
                    acc->Set(L, nullptr, 3);
                    return 0;
                } catch (const ArgError& e) {
                    message = c->path + "." + key + ": bad value (" + e.what() + ")";
                } catch (const std::exception& e) {
                    message = e.what();
                }
                lua_pushlstring(L, message.data(), message.size());
                return lua_error(L);
            }
            c = c->bases.empty() ? nullptr : c->bases.front().base;
        }
    }
    // No property took the value, so it becomes a plain field of this class table. The raw write
    // keeps __newindex from calling itself, and static functions registered by AddMethod arrive
    // here too.
    lua_rawset(L, 1);
    return 0;
}

}  // namespace Engine::Lua::detail
