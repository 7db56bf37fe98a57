#pragma once
// A world with a manual clock plus one Lua state, for the binding tests.
#include <memory>
#include <string>

#include "platform/lua/Lua.h"
#include "support/EngineFixture.h"

namespace LuaTests {

class LuaFixture : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        lua = std::make_unique<Engine::Lua::LuaState>();
    }
    void TearDown() override {
        lua.reset();
        EngineFixture::TearDown();
    }
    void Run(const std::string& code) { lua->DoString(code, "test"); }
    template <class R> R Eval(const std::string& code) { return lua->Eval<R>(code, "test"); }
    int Top() const { return lua_gettop(lua->L()); }
    // The message of the LuaError that code raises ("" when it runs fine).
    std::string ErrorOf(const std::string& code) {
        try {
            Run(code);
        } catch (const Engine::Lua::LuaError& e) {
            return e.message();
        }
        return "";
    }

    std::unique_ptr<Engine::Lua::LuaState> lua;
};

}  // namespace LuaTests
