#pragma once
// The script host with the UI and the presentation components published; whole-second frame steps allowed.
#include "HUD/Components/ComponentsLua.h"
#include "HUD/EasyLua/ScriptHostFixture.h"
#include "platform/core/Time.h"
#include "platform/ui/UILua.h"

class ComponentsFixture : public ScriptHostFixture {
protected:
    void SetUp() override {
        ScriptHostFixture::SetUp();
        RegisterComponentsTypes();
        EasyLua::EasyLuaGlobal::AddPublisher(Engine::PublishUI);
        EasyLua::EasyLuaGlobal::AddPublisher(PublishComponents);
        Engine::Time::SetMaximumDeltaTime(10);
    }
};
