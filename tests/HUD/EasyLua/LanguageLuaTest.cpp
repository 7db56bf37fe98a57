// The bootstrap class model, run in a bare Lua state.
#include <gtest/gtest.h>

#include <fstream>
#include <lua.hpp>
#include <sstream>

#include "support/EngineFixture.h"

namespace {

// Gives each test its own Lua state with the standard libraries and language.lua loaded, so
// classes registered by one test are unknown to the next.
class LanguageLua : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        std::ifstream in(TestSupport::SourceDir() / "content/resources/language.lua");
        std::stringstream ss;
        ss << in.rdbuf();
        ASSERT_EQ(Run(ss.str()), "");
    }
    void TearDown() override { lua_close(L); }
    // Runs a chunk; returns the error message or "".
    std::string Run(const std::string& code) {
        // Mode "t" accepts source text and rejects binary chunks. The call asks for exactly one
        // result, so a chunk that returns nothing still leaves a nil for lua_setglobal to pop.
        if (luaL_loadbufferx(L, code.data(), code.size(), "chunk", "t") != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
            std::string err = lua_tostring(L, -1);
            lua_pop(L, 1);
            return err;
        }
        lua_setglobal(L, "_result");
        return "";
    }
    // luaL_tolstring pushes the converted string on top of the value, so two entries are popped.
    // The text is copied into s before that, while Lua still keeps it alive.
    std::string Result() {
        lua_getglobal(L, "_result");
        std::string s = luaL_tolstring(L, -1, nullptr);
        lua_pop(L, 2);
        return s;
    }
    lua_State* L = nullptr;
};

TEST_F(LanguageLua, InheritanceConstructorAndLookup) {
    ASSERT_EQ(Run("Base = {} function Base:Hello() return 'base ' .. self.n end "
                  "function Base:ctor(n) self.n = n end RegClass(Base, 'Base')"), "");
    // Derived has no constructor of its own, so the 7 passed to NewClass must reach Base:ctor, and
    // Hello must be found in Base, to give "base 7".
    ASSERT_EQ(Run("Derived = {} function Derived:Extra() return 'extra' end RegClass(Derived, 'Derived', 'Base')"), "");
    ASSERT_EQ(Run("local d = NewClass('Derived', 7) return d:Hello() .. ' ' .. d:Extra() .. ' ' .. "
                  "tostring(IsInstanceOf(d, 'Base')) .. ' ' .. ClassNameOf(d)"), "");
    EXPECT_EQ(Result(), "base 7 extra true Derived");
}

TEST_F(LanguageLua, ErrorsAreClear) {
    const std::pair<const char*, const char*> cases[] = {
        {"return NewClass('Nope')", "NewClass: unknown class 'Nope'"},
        {"X = {} RegClass(X, 'X', 'Missing')", "base class 'Missing' of 'X' is not registered"},
        {"RegClass(nil, 'Y')", "class 'Y' is not a table"},
        {"RegClass({}, '')", "class name must be a non-empty string"},
    };
    for (auto [code, text] : cases) {
        std::string err = Run(code);
        // Looks for a part of the message, so position information around it does not matter.
        EXPECT_NE(err.find(text), std::string::npos) << code << " -> " << err;
    }
}

TEST_F(LanguageLua, ReRegistrationReplacesTheClass) {
    ASSERT_EQ(Run("A = {v = 1} RegClass(A, 'A') old = NewClass('A')"), "");
    // The old instance keeps the class it was made from and the new one gets the replacement: 1 *
    // 10 + 2 = 12.
    ASSERT_EQ(Run("A = {v = 2} RegClass(A, 'A') return old.v * 10 + NewClass('A').v"), "");
    EXPECT_EQ(Result(), "12");
}

}  // namespace
