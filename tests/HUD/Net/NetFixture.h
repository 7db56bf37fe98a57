/*
 * Gives each network test a live engine world and a Lua state that sees the network classes, and
 * takes them down in dependency order. Script text goes in through Run and Eval, while the pump
 * helpers advance frames so that coroutines and worker results can progress as a condition is
 * polled.
 */
#pragma once
// A world with real Lua, the network classes published and an HttpRequest component awake.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "HUD/Common/Net/HttpRequest.h"
#include "HUD/Common/Net/NetLua.h"
#include "HUD/Common/Net/UploadSystem/UploadSystem.h"
#include "platform/async/ThreadPool.h"
#include "platform/core/GameObject.h"
#include "platform/lua/Lua.h"
#include "support/EngineFixture.h"

class NetFixture : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        RegisterNetTypes();
        lua = std::make_unique<Engine::Lua::LuaState>();
        PublishNet(*lua);
        host = Engine::GameObject::Create("Http")->AddComponent<HttpRequest>();
    }
    void TearDown() override {
        // The script state goes first. The default pool is then drained, so that no running job
        // can still be using the upload singleton released after it.
        lua.reset();
        Engine::ThreadPool::Default().WaitIdle();
        UploadSystem::mInstance.reset();
        EngineFixture::TearDown();
    }
    // Ticks frames (with short real sleeps) until pred holds or the time is up.
    bool Pump(const std::function<bool()>& pred, double seconds = 10) {
        return PumpRealTime(pred, seconds, std::chrono::milliseconds(1));
    }
    bool PumpLua(const std::string& condition, double seconds = 10) {
        return Pump([&] { return lua->Eval<bool>("return " + condition, "test"); }, seconds);
    }
    void Run(const std::string& code) { lua->DoString(code, "test"); }
    template <class T>
    T Eval(const std::string& code) {
        return lua->Eval<T>(code, "test");
    }

    std::unique_ptr<Engine::Lua::LuaState> lua;
    HttpRequest* host = nullptr;
};
