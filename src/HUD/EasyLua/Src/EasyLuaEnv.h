#pragma once
// One bound script instance with its function cache.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "HUD/EasyLua/Src/EasyLuaParam.h"
#include "platform/lua/Lua.h"

namespace EasyLua {

class EasyLuaEnv {
public:
    // Creates an instance of the registered class (no instance when the host gives none).
    explicit EasyLuaEnv(std::string className);
    // Loads the class script, then creates an instance of the class it registered.
    EasyLuaEnv(std::string_view script, const std::string& fileName);
    virtual ~EasyLuaEnv();
    EasyLuaEnv(const EasyLuaEnv&) = delete;
    EasyLuaEnv& operator=(const EasyLuaEnv&) = delete;

    const std::string& GetClassName() const { return mLuaClassName; }
    const Engine::Lua::LuaTable& Table() const { return mTable; }
    bool HasInstance() const { return static_cast<bool>(mTable); }

    // Calls the instance's function `name` with the table first, then the arguments; a function the
    // instance lacks is remembered and skipped. Script errors propagate; nothing is remembered then.
    template <class... A>
    void CallLuaFun(std::string_view name, A&&... args) {
        if (auto it = mFunCaches.find(name); it != mFunCaches.end()) {
            if (!it->second) return;
            Engine::Lua::LuaFunction fn = it->second;  // the cache may change during the call
            Engine::Lua::LuaTable self = mTable;
            fn.Call(self, std::forward<A>(args)...);
            return;
        }
        Engine::Lua::LuaFunction fn = Find(std::string(name));
        if (fn) {
            Engine::Lua::LuaTable self = mTable;
            fn.Call(self, std::forward<A>(args)...);
        }
        mFunCaches.try_emplace(std::string(name), std::move(fn));  // a nested call's entry is kept
    }
    // True when `name` was looked up before and the instance has no such function.
    bool IsKnownMissing(std::string_view name) const {
        auto it = mFunCaches.find(name);
        return it != mFunCaches.end() && !it->second;
    }
    // The array form: each element is one further argument.
    void CallLuaFunArgs(std::string_view name, const std::vector<Engine::Lua::LuaRef>& args) {
        CallLuaFun(name, Engine::Lua::VarArgs{args});
    }

    template <class V>
    void SetField(const std::string& key, V&& value) {
        if (mTable) mTable.Set(key, std::forward<V>(value));
    }
    void PushParam(const EasyLuaParam* param) { PushParamImpl(param); }
    // The value of one named value as a Lua value (nil for none).
    Engine::Lua::LuaRef CastParam(const EasyLuaParam& param);

    virtual void Dispose();

    size_t CachedNames() const { return mFunCaches.size(); }

    // The per-frame hooks also remember a miss in a flag, so a frame costs no lookup for them.
    enum HookSlot : uint8_t { kUpdateHook, kLateUpdateHook, kOnGUIHook, kHookCount };
    bool HookMissing(HookSlot slot) const { return mHookMissing[slot]; }
    void NoteHook(HookSlot slot, std::string_view name) { mHookMissing[slot] = IsKnownMissing(name); }

private:
    // The instance's field `name` read as scripts read it (metatables honoured), when it is a function.
    Engine::Lua::LuaFunction Find(const std::string& name) const;
    void PushParamImpl(const EasyLuaParam* param);

    std::string mLuaClassName;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    // An empty function records a name the instance does not have.
    std::unordered_map<std::string, Engine::Lua::LuaFunction, NameHash, std::equal_to<>> mFunCaches;
    bool mHookMissing[kHookCount] = {};
    Engine::Lua::LuaTable mTable;
    std::shared_ptr<Engine::Lua::LuaState> mState;
};

}  // namespace EasyLua
