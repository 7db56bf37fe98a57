/*
 * Forwards calls by name to the bound script instance and ignores them while there is none. Being
 * bound means that mEnv is set. It is shared so that a running call can hold on to the environment
 * after the component has let go of it. The call methods do not bind; GetLuaInstance and
 * GetClassName do so on demand.
 */
#pragma once
// A component bound to one instance of a script class.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HUD/EasyLua/Src/EasyLuaEnv.h"
#include "HUD/EasyLua/Src/EasyLuaParam.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Component.h"

namespace EasyLua {

class EasyBehaviour : public Engine::MonoBehaviour {
public:
    // The asset's name without its extension is the class name, and a blank name or text prevents
    // binding.
    Engine::Ref<Engine::TextAsset> mLuaCode;
    std::vector<EasyLuaParam> mLuaParams;

    Engine::TextAsset* LuaCode() const { return mLuaCode.get(); }
    void SetLuaCode(Engine::TextAsset* t) { mLuaCode = Engine::Ref<Engine::TextAsset>(t); }
    const std::vector<EasyLuaParam>& GetLuaParams() const { return mLuaParams; }
    // Replaces the list only: a bound instance sees the new values after PushParams.
    void SetLuaParams(std::vector<EasyLuaParam> p) { mLuaParams = std::move(p); }

    void InitLuaEnv();
    // Binds first when unbound; none when binding is impossible.
    std::optional<Engine::Lua::LuaTable> GetLuaInstance();
    std::optional<std::string> GetClassName();
    bool IsInitiated() const { return mEnv != nullptr; }

    template <class... A>
    void CallLuaFun(std::string_view name, A&&... args) {
        if (!mEnv || mEnv->IsKnownMissing(name)) return;
        auto keep = mEnv;  // the call may unbind or destroy this component
        keep->CallLuaFun(name, std::forward<A>(args)...);
    }
    // A per-frame hook: after a first miss it costs one flag test.
    void CallHook(EasyLuaEnv::HookSlot slot, std::string_view name) {
        if (!mEnv || mEnv->HookMissing(slot)) return;
        auto keep = mEnv;
        keep->CallLuaFun(name);
        // Goes to the environment that was called, even if the component has been rebound since.
        // When the script raises, this is not reached and the next frame tries again.
        keep->NoteHook(slot, name);
    }
    void CallLuaFunArgs(std::string_view name, const std::vector<Engine::Lua::LuaRef>& args) {
        if (!mEnv) return;
        auto keep = mEnv;
        keep->CallLuaFunArgs(name, args);
    }

    void AttachLuaClass(const std::string& className);
    void AddLuaScript(const std::string& script);
    virtual void ReLoadLua();
    void PushFieldToLua(const std::string& key, const Engine::Lua::LuaRef& value);
    void PushParams();
    void SetEngineFields();
    void DestroyEnv();

    const std::shared_ptr<EasyLuaEnv>& Env() const { return mEnv; }

    void Awake() override;
    void OnDestroy() override;

    static constexpr const char* kNotInitiated = "EasyLuaEnv not initiated";

protected:
    std::shared_ptr<EasyLuaEnv> mEnv;
};

}  // namespace EasyLua
