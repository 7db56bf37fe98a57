// The state: text-only chunks, errors both ways, globals, the module searcher.
#include "LuaFixture.h"

#include <stdexcept>

using namespace Engine;
using namespace Engine::Lua;

namespace LuaTests {
namespace {

TEST_F(LuaFixture, LuaErrorsKeepTheScriptMessageAndTraceback) {
    Run("function Fail(x) error('boom ' .. x) end function FailTable() error({}) end");
    LuaFunction fail = lua->GetGlobal<LuaFunction>("Fail");
    try {
        fail.Call(7);
        FAIL() << "no error";
    } catch (const LuaError& e) {
        EXPECT_EQ(e.message(), "[string \"test\"]:1: boom 7");
        EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos);
        EXPECT_NE(e.traceback().find("Fail"), std::string::npos);
    }
    EXPECT_EQ(Top(), 0);
    // Messages without position and non-string error objects.
    EXPECT_EQ(ErrorOf("error('中文 message', 0)"), "中文 message");
    EXPECT_EQ(ErrorOf("FailTable()"), "(error object is a table value)");
    EXPECT_EQ(ErrorOf("local x = "), "[string \"test\"]:1: unexpected symbol near <eof>");
    EXPECT_EQ(Top(), 0);
}

TEST_F(LuaFixture, HostExceptionsBecomeLuaErrorsWithWhat) {
    Publish(*lua, "Query", [](const std::string& sql) -> int {
        if (sql.empty()) throw std::runtime_error("sqlite dbPath not specified");
        return 1;
    });
    Publish(*lua, "Nested", [](const LuaFunction& f) { return f.Call<int>(); });
    EXPECT_EQ(Eval<std::string>("local ok, e = pcall(Host.Query, '') return e"), "sqlite dbPath not specified");
    EXPECT_EQ(ErrorOf("Host.Query('')"), "sqlite dbPath not specified");
    // Lua -> host -> Lua -> error: the innermost script message arrives unchanged.
    EXPECT_EQ(ErrorOf("Host.Nested(function() error('inner', 0) end)"), "inner");
    EXPECT_EQ(ErrorOf("Host.Nested(function() return 'x' end)"), "bad result #1 (number expected, got string)");
    EXPECT_EQ(Eval<int>("return Host.Nested(function() return 41 end) + 1"), 42);
    EXPECT_EQ(Top(), 0);
}

TEST_F(LuaFixture, DestructorsRunWhenLuaErrorsUnwindHostFrames) {
    static int destroyed = 0;
    struct Guard {
        ~Guard() { ++destroyed; }
    };
    Publish(*lua, "CallBack", [](lua_State* L, const LuaFunction&) {
        Guard g;
        luaL_error(L, "raised from host");
    });
    EXPECT_NE(ErrorOf("Host.CallBack(print)").find("raised from host"), std::string::npos);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(LuaFixture, BytecodeIsRefused) {
    auto dumped = Eval<std::string>("return string.dump(function() return 1 end)");
    EXPECT_THROW(lua->DoString(dumped, "bin"), LuaError);
    EXPECT_THROW(lua->Load(dumped, "bin"), LuaError);
    lua->SetGlobal("bin", dumped);
    EXPECT_TRUE(Eval<bool>("return load(bin) == nil and load(bin, 'b', 'b') == nil and load(bin, 'b', 'bt', {}) == nil"));
    EXPECT_EQ(Eval<int>("return load('return 1 + x', 'c', 'bt', {x = 2})()"), 3);
    EXPECT_EQ(Eval<int>("x = 5 return load('return x')()"), 5);
}

TEST_F(LuaFixture, ChunkNamesGlobalsAndHostTable) {
    lua->DoString("value = 1", "language.lua");
    EXPECT_EQ(lua->GetGlobal<int>("value"), 1);
    lua->SetGlobal("paraTable", lua->NewTable());
    EXPECT_TRUE(Eval<bool>("return type(paraTable) == 'table'"));
    lua->SetGlobal("paraTable", nullptr);
    EXPECT_TRUE(Eval<bool>("return paraTable == nil"));
    EXPECT_EQ(ErrorOf("error('x')").substr(0, 15), "[string \"test\"]");
    try {
        lua->DoString("error('y')", "Foo");
    } catch (const LuaError& e) {
        EXPECT_EQ(e.message(), "[string \"Foo\"]:1: y");
    }
    EXPECT_TRUE(Eval<bool>("return type(Host.Engine.GameObject) == 'table' and type(Host.IsNull) == 'function'"));
    EXPECT_EQ(LuaState::Current(), lua.get());
}

TEST_F(LuaFixture, ModuleSearcherSuppliesTextsOrNothing) {
    std::vector<std::string> asked;
    lua->SetModuleSearcher([&asked](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        if (name == "Util.Math") return std::string("return { twice = function(x) return 2 * x end }");
        return std::nullopt;
    });
    EXPECT_EQ(Eval<int>("return require('Util.Math').twice(4)"), 8);
    std::string err = ErrorOf("require('Missing')");
    EXPECT_NE(err.find("no host module 'Missing'"), std::string::npos) << err;
    EXPECT_EQ(asked, (std::vector<std::string>{"Util.Math", "Missing"}));
}

}  // namespace
}  // namespace LuaTests
