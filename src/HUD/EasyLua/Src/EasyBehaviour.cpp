/*
 * Binds a component to a script instance, hands it engine objects and parameters, and releases it
 * again. Binding happens in Awake, or earlier when GetLuaInstance or GetClassName is called first.
 * A failed attempt leaves mEnv null, so the next request tries again. InitLuaEnv creates an
 * instance by class name without running the asset's text, while AddLuaScript loads the text it is
 * given.
 */
#include "HUD/EasyLua/Src/EasyBehaviour.h"

#include <cctype>

#include "HUD/EasyLua/Src/EasyLuaGlobal.h"
#include "HUD/EasyLua/Src/EasyLuaLexer.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

namespace EasyLua {

void EasyBehaviour::InitLuaEnv() {
    Engine::TextAsset* code = mLuaCode.get();
    if (!code || Lexer::IsBlank(code->text()) || Lexer::IsBlank(code->name())) return;
    auto env = std::make_shared<EasyLuaEnv>(Lexer::EasyLuaLexer::TrimExtension(code->name()));
    if (!env->HasInstance()) return;
    // Set before the parameters are cast: one that refers back to this component then finds it
    // bound and does not start binding again.
    mEnv = std::move(env);
    SetEngineFields();
    PushParams();
}

std::optional<Engine::Lua::LuaTable> EasyBehaviour::GetLuaInstance() {
    if (!mEnv) InitLuaEnv();
    if (!mEnv) return std::nullopt;
    return mEnv->Table();
}

std::optional<std::string> EasyBehaviour::GetClassName() {
    if (!mEnv) InitLuaEnv();
    if (!mEnv) return std::nullopt;
    return mEnv->GetClassName();
}

void EasyBehaviour::SetEngineFields() {
    if (!mEnv) return;
    mEnv->SetField("gameObject", gameObject());
    mEnv->SetField("transform", transform());
    mEnv->SetField("this", this);
}

void EasyBehaviour::PushParams() {
    if (!mEnv || mLuaParams.empty()) return;
    // Casting a parameter may bind other components; this copy keeps the environment alive until
    // the loop ends.
    auto keep = mEnv;
    for (const auto& p : mLuaParams) keep->PushParam(&p);
}

void EasyBehaviour::PushFieldToLua(const std::string& key, const Engine::Lua::LuaRef& value) {
    if (!mEnv) {
        Engine::Debug::LogError(kNotInitiated);
        return;
    }
    mEnv->SetField(key, value);
}

void EasyBehaviour::DestroyEnv() {
    if (!mEnv) return;
    std::shared_ptr<EasyLuaEnv> env = mEnv;
    // Released and unbound even when "OnDestroy" raises or destroys this component.
    struct Release {
        Engine::Ref<EasyBehaviour> self;
        std::shared_ptr<EasyLuaEnv> env;
        ~Release() {
            env->Dispose();
            // "OnDestroy" may have bound a new environment meanwhile, and that one must stay.
            if (EasyBehaviour* b = self.get(); b && b->mEnv == env) b->mEnv.reset();
        }
    } release{Engine::Ref<EasyBehaviour>(this), env};
    env->CallLuaFun("OnDestroy");
}

void EasyBehaviour::AttachLuaClass(const std::string& className) {
    // The old instance goes first, so a class that yields no instance leaves the component
    // unbound.
    DestroyEnv();
    auto env = std::make_shared<EasyLuaEnv>(className);
    if (!env->HasInstance()) return;
    mEnv = std::move(env);
    SetEngineFields();
    // Neither InitLuaEnv nor AddLuaScript calls the script's "Awake", and of the three only
    // InitLuaEnv pushes mLuaParams.
    CallLuaFun("Awake");
}

void EasyBehaviour::AddLuaScript(const std::string& script) {
    DestroyEnv();
    auto env = std::make_shared<EasyLuaEnv>(script, std::string());
    if (!env->HasInstance()) return;
    mEnv = std::move(env);
    SetEngineFields();
}

void EasyBehaviour::ReLoadLua() {
    // The old instance gets no "OnDestroy"; its reference is released all the same.
    if (mEnv) mEnv->Dispose();
    mEnv.reset();
    InitLuaEnv();
}

void EasyBehaviour::Awake() {
    if (!mEnv) InitLuaEnv();
}

void EasyBehaviour::OnDestroy() { DestroyEnv(); }

}  // namespace EasyLua
