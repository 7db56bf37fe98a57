/*
 * Gives script tests a world where the Lua host can bind classes to components. SetUp clears the
 * host's publishers and adds its own two, so a derived fixture adds more after calling it and
 * before the test first reaches Host(). Tests then Load a class, put it on an object with Bound,
 * and read Lua globals back through Eval.
 */
#pragma once
// A world with the script host's classes published and the real bootstrap.
#include <memory>
#include <string>
#include <vector>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"
#include "HUD/EasyLua/Src/EasyLuaGlobal.h"
#include "HUD/EasyLua/Src/EasyLuaTypes.h"
#include "platform/assets/TextAsset.h"
#include "support/EngineFixture.h"

class ScriptHostFixture : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Tarvik::RegisterLuaBehaviourTypes();
        EasyLua::EasyLuaGlobal::ClearPublishers();
        EasyLua::EasyLuaGlobal::AddPublisher(EasyLua::PublishEasyLua);
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishLuaBehaviour);
    }
    void TearDown() override {
        // The world goes first, because components in it were given raw pointers to the text
        // assets freed next.
        world.reset();
        assets.clear();
        EngineFixture::TearDown();
    }
    EasyLua::EasyLuaGlobal& Host() { return *EasyLua::EasyLuaGlobal::Get(true); }
    Engine::Lua::LuaState& Lua() { return *Host().GetEnv(); }
    void Run(const std::string& code) { Lua().DoString(code, "test"); }
    template <class T> T Eval(const std::string& code) { return Lua().Eval<T>(code, "test"); }
    // Loads a class script and returns its name.
    std::string Load(const std::string& script) { return Host().LoadLua(script).value_or(""); }
    Engine::TextAsset* Asset(const std::string& name, const std::string& text) {
        assets.push_back(std::make_unique<Engine::TextAsset>(name, text));
        return assets.back().get();
    }
    // An inactive object with a script component of class `assetName` (woken by SetActive(true)).
    template <class T = Tarvik::LuaBehaviour>
    T* Bound(const std::string& objectName, const std::string& assetName, bool activate = true) {
        // Switched off before the component is added, so it cannot wake before it has its code.
        // The asset text is a bare Lua comment and defines nothing, so the class itself has to
        // come from Load.
        Engine::GameObject* go = Engine::GameObject::Create(objectName);
        go->SetActive(false);
        T* b = go->AddComponent<T>();
        b->SetLuaCode(Asset(assetName, "-- class text"));
        if (activate) go->SetActive(true);
        return b;
    }
    // Held by unique_ptr, so pointers from Asset stay valid as the vector grows.
    std::vector<std::unique_ptr<Engine::TextAsset>> assets;
};
