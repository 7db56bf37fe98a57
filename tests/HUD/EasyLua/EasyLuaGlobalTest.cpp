/*
 * Tests the script host that loads Lua text, registers annotated classes and creates instances of
 * them. LoadLua returns the class name for a script with a class annotation and no value for a
 * plain one; class scripts pass through RegClass, which the fixture wraps to record registrations
 * in the Lua table regs. Other tests cover the host's creation on demand, its conversion of file
 * paths to module names, its lookup by name and its periodic release of Lua references. Tests
 * share the host's Lua state through globals, so they reset those globals between cases.
 */
#include <gtest/gtest.h>

#include "BaseFrame/Common/BaseUtil.h"
#include "ScriptHostFixture.h"
#include "platform/core/Debug.h"

using namespace EasyLua;
using Engine::LogCapture;
using Engine::LogType;

namespace {

class EasyLuaGlobalTest : public ScriptHostFixture {
protected:
    // The wrapper keeps the bootstrap's function in a local and forwards to it, so classes are
    // still registered for real. A missing base is recorded through tostring, which is why a class
    // without one shows up as "Baz:nil".
    void SetUp() override {
        ScriptHostFixture::SetUp();
        // Count registrations through the real bootstrap.
        Run("regs = {} local reg = RegClass function RegClass(c, n, b) regs[#regs + 1] = n .. ':' .. tostring(b) "
            "return reg(c, n, b) end");
    }
};

TEST_F(EasyLuaGlobalTest, HostIsCreatedOnDemandAndPersistent) {
    // SetUp has already run a script, so the world is dropped and started again to reach a state
    // without a host.
    world.reset();
    Restart();
    EXPECT_EQ(EasyLuaGlobal::Get(false), nullptr);
    EasyLuaGlobal* g = EasyLuaGlobal::Get(true);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->gameObject()->name(), "EasyLuaGlobal");
    // Living in this scene is what lets the host survive scene changes.
    EXPECT_EQ(g->gameObject()->scene(), world->DontDestroyScene());
    EXPECT_EQ(EasyLuaGlobal::Get(false), g);
    EXPECT_TRUE(g->GetEnv()->Eval<bool>("return type(RegClass) == 'function' and type(NewClass) == 'function'"));
}

TEST_F(EasyLuaGlobalTest, LoadingScriptsTable) {
    struct Case {
        const char* script;
        const char* result;  // "" = none
        const char* regs;    // registrations after the load
        const char* ran;     // value of global `ran` after
    };
    // The last row shows that text above the annotation is cut off: "ran = 'above'" does not
    // execute, ran is still nil when the class part reads it, and the result is "nil+baz".
    const Case cases[] = {
        {"---@class Foo : Bar\nFoo = {}\nran = 'foo'", "Foo", "", ""},  // Bar unknown: error, see below
        {"---@field public speed number\nran = 'plain'", "", "", "plain"},
        {"local x = 1\nran = 'code'", "", "", "code"},
        {"ran = 'above'\n---@class Baz\nBaz = {}\nran = (ran or 'nil') .. '+baz'", "Baz", "Baz:nil", "nil+baz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // The rows share one Lua state, so leftovers from the previous row must be cleared.
        Run("regs = {} ran = nil");
        // Matches the first row alone, the one whose base class has not been registered.
        if (std::string(c.script).find("Bar") != std::string::npos) {
            LogCapture cap;
            EXPECT_THROW(Host().LoadLua(c.script), std::exception);
            // The message first, then the whole text.
            ASSERT_EQ(cap.Count(LogType::Error), 2u);
            EXPECT_NE(cap.Messages()[0].condition.find("base class 'Bar'"), std::string::npos);
            EXPECT_EQ(cap.Messages()[1].condition, c.script);
            continue;
        }
        // An absent class name is folded into the empty string used in the table.
        EXPECT_EQ(Host().LoadLua(c.script).value_or(""), c.result);
        EXPECT_EQ(Eval<std::string>("return table.concat(regs, ',')"), c.regs);
        EXPECT_EQ(Eval<std::string>("return ran or ''"), c.ran);
    }
}

TEST_F(EasyLuaGlobalTest, BlankScriptLoggedAndNothingRuns) {
    LogCapture cap;
    EXPECT_FALSE(Host().LoadLua(" \n\t\n").has_value());
    EXPECT_TRUE(cap.Contains("easy lua load error : script empty", LogType::Error));
}

TEST_F(EasyLuaGlobalTest, BaseFirstThenDerivedAndTwiceRegistersTwice) {
    EXPECT_EQ(Load("---@class Bar\nBar = {}\nfunction Bar:Hi() return 'bar' end"), "Bar");
    EXPECT_EQ(Load("---@class Foo : Bar\nFoo = {}"), "Foo");
    // Loading the same text again is not skipped: regs gets a second "Foo:Bar" entry, so a changed
    // script can be reloaded.
    EXPECT_EQ(Load("---@class Foo : Bar\nFoo = {}"), "Foo");
    EXPECT_EQ(Eval<std::string>("return table.concat(regs, ',')"), "Bar:nil,Foo:Bar,Foo:Bar");
    // Foo defines no Hi, so the answer has to come from Bar.
    EXPECT_EQ(Eval<std::string>("return NewClass('Foo'):Hi()"), "bar");
}

TEST_F(EasyLuaGlobalTest, PlainChunkErrorPropagatesWithoutLog) {
    LogCapture cap;
    EXPECT_THROW(Host().LoadLua("error('plain failure')"), Engine::Lua::LuaError);
    // Unlike a failing class script, which logs two errors, a plain chunk leaves reporting to
    // whoever catches the exception.
    EXPECT_EQ(cap.Count(LogType::Error), 0u);
}

TEST_F(EasyLuaGlobalTest, NewClassWithParametersAndCleanup) {
    Load("---@class Name\nName = {}\nfunction Name:ctor(a, b) self.a = a self.b = b "
         "seen = math.type(a) .. ',' .. tostring(paraTable ~= nil) end");
    auto& L = Lua();
    std::vector<Engine::Lua::LuaRef> params;
    params.push_back(L.Eval<Engine::Lua::LuaRef>("return 5"));
    params.push_back(L.Eval<Engine::Lua::LuaRef>("return 'x'"));
    // The arguments travel through a global named paraTable, which the constructor can still see
    // and which is nil again once NewClass returns. The "integer" in seen shows that 5 did not
    // turn into a float on the way.
    auto inst = Host().NewClass("Name", params);
    ASSERT_TRUE(inst.has_value());
    EXPECT_EQ(inst->Get<long long>("a"), 5);
    EXPECT_EQ(inst->Get<std::string>("b"), "x");
    EXPECT_EQ(Eval<std::string>("return seen"), "integer,true");
    EXPECT_TRUE(Eval<bool>("return paraTable == nil"));

    // A name with a quote is data, never code; an unknown class is the bootstrap's error.
    EXPECT_THROW(Host().NewClass("x') os.exit() --"), Engine::Lua::LuaError);
    // The global is cleared on the failing path too, so arguments cannot leak into a later call.
    EXPECT_TRUE(Eval<bool>("return paraTable == nil"));
    // With NewClass replaced by a function that returns a number, the host reports no instance
    // instead of wrapping a value that is not a table.
    Run("function NewClass() return 42 end");
    EXPECT_FALSE(Host().NewClass("Name").has_value());
}

TEST_F(EasyLuaGlobalTest, ConvertToRequirePathTable) {
    // What follows Assets is kept, either kind of slash becomes a dot, a space becomes an
    // underscore, and .lua or .lua.txt is dropped. So "Game\Main.lua" gives "Game.Main".
    const std::pair<const char*, const char*> cases[] = {
        {"/proj/Assets/Scripts/UI/Login Window.lua.txt", "Scripts.UI.Login_Window"},
        {"C:\\proj/Assets/Game\\Main.lua", "Game.Main"},
        {"Assets/a.lua.txt", "a"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(EasyLuaGlobal::ConvertToRequirePath(in), out) << in;
    LogCapture cap;
    EXPECT_EQ(EasyLuaGlobal::ConvertToRequirePath("/no/root/x.lua"), "");
    EXPECT_TRUE(cap.Contains("路径不包含Lua根目录: /no/root/x.lua", LogType::Error));
}

TEST_F(EasyLuaGlobalTest, ByNameEntryAndBytecodeRefused) {
    // The delegate is found by class and method name, so the registration has to come first.
    RegisterEasyLuaStatics();
    auto fn = Tarvik::BaseUtil::GetHUDStaticDelegate<std::string(std::string)>("EasyLua.EasyLuaGlobal", "SLoadClass");
    ASSERT_TRUE(fn);
    EXPECT_EQ(fn("---@class ByName\nByName = {}"), "ByName");
    // The text begins with the signature of a precompiled Lua chunk; the loader throws instead of
    // running it.
    EXPECT_THROW(Host().LoadLua(std::string("\x1bLua") + "\x54\x00 junk"), std::exception);
}

TEST_F(EasyLuaGlobalTest, HousekeepingTickEverySecond) {
    Host();
    RunFrames(1);  // Start
    // A reference released on another thread is freed by the 1 s tick.
    auto ref = std::make_unique<Engine::Lua::LuaRef>(Lua().Eval<Engine::Lua::LuaRef>("return {}"));
    // The join ensures the release has happened before the count is read. Off the Lua thread the
    // reference is merely queued, so one release is pending.
    std::thread([&] { ref.reset(); }).join();
    EXPECT_EQ(Lua().PendingReleases(), 1u);
    // 30 frames of 0.02 s make 0.6 s, which is short of the tick.
    RunFrames(30, 0.02);
    EXPECT_EQ(Lua().PendingReleases(), 1u);
    // Another 0.8 s brings the total to 1.4 s, past the one-second mark, so the queue has been
    // emptied.
    RunFrames(40, 0.02);
    EXPECT_EQ(Lua().PendingReleases(), 0u);
}

}  // namespace
