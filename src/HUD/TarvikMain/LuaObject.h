#pragma once
// Host classes that stand where scripts expect script objects.
#include <memory>

#include "HUD/TarvikMain/LuaAcs.h"
#include "platform/core/Component.h"

namespace Tarvik::Main::Lua {

class LuaObject : public ILuaObject, public HasBaseName {
public:
    std::string GetClassName() override { return LuaAcs::GetClassName(this); }
    std::string GetBaseName() override { return LuaAcs::GetBaseName(this); }
    const char* BaseTypeName() const override { return "Object"; }
};

// Not the script-bound Tarvik::LuaBehaviour: a component that mirrors a script behaviour.
class LuaBehaviour : public Engine::MonoBehaviour, public virtual ILuaBehavior, public HasBaseName {
public:
    std::string GetClassName() override { return LuaAcs::GetClassName(this); }
    std::string GetBaseName() override { return LuaAcs::GetBaseName(this); }
    const char* BaseTypeName() const override { return "MonoBehaviour"; }
};

class LuaSingleton : public LuaBehaviour, public virtual ILuaSingleton {
public:
    // One slot shared by every LuaSingleton.
    static Engine::Ref<LuaSingleton> Inst;

    const char* BaseTypeName() const override { return "LuaBehaviour"; }
    // Ignores its argument.
    std::shared_ptr<ILuaSingleton> Get(ILuaSingleton*) override {
        LuaSingleton* s = Inst.get();
        return s ? std::shared_ptr<ILuaSingleton>(std::shared_ptr<void>(), s) : nullptr;  // not owning
    }
    void Awake() override { Inst = Engine::Ref<LuaSingleton>(this); }
    // Clears the slot only when it still holds this object.
    void OnDestroy() override {
        if (Inst.get() == this) Inst.reset();
    }
};

}  // namespace Tarvik::Main::Lua
