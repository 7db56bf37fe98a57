// Hostile scripts: unrestricted functions out of reach, the deadline of every host->script entry, host
// metamethods and methods given foreign selves, finalisers called by hand.
#include "LuaFixture.h"

#include "platform/core/GameObject.h"
#include "support/LuaReach.h"

using namespace Engine;
using namespace Engine::Lua;
using namespace std::chrono_literals;

namespace LuaTests {
namespace {

// Runs scripts that misbehave and checks that they end in a clear error while the state stays
// usable. The first test searches the values scripts can reach for unrestricted standard
// functions, after trying the same search on a plain state. DeadlineTest sets a 30 ms limit and
// enters endless code as chunks, host calls, nested calls and coroutines. HostObjectAttack puts
// host objects, foreign userdata and a real metatable into globals, then calls metamethods and
// methods with the wrong self or on destroyed objects.
TEST_F(LuaFixture, NoUnrestrictedStandardFunctionIsReachableFromScripts) {
    lua_State* raw = luaL_newstate();
    luaL_openlibs(raw);
    const auto full = TestSupport::ReachableUnrestricted(raw);  // the walk finds them where they are
    lua_close(raw);
    // If the walk missed these in a state with the full libraries, the empty result expected
    // further down would prove nothing.
    EXPECT_NE(std::find(full.begin(), full.end(), "io.popen"), full.end());
    EXPECT_NE(std::find(full.begin(), full.end(), "load"), full.end());

    // Puts the script-visible load, require and searchers under Host, so the walk also meets them
    // there; the empty list means that it counts none of them as unrestricted.
    Run("Host.Probe = { load = load, require = require, searchers = package.searchers }");
    EXPECT_EQ(TestSupport::ReachableUnrestricted(lua->L()), std::vector<std::string>{});
    EXPECT_EQ(Top(), 0);
}

class DeadlineTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        // Short enough to keep the endless cases quick, yet the finite loop of 100000 turns below
        // has to finish within it.
        lua->SetTimeLimit(30ms);
    }
};

TEST_F(DeadlineTest, EndlessScriptsRaiseTimedOutAndTheStateGoesOn) {
    // The endless part sits in a plain loop, in tail calls that do not grow the stack, under pcall
    // and xpcall with a handler that loops too, in a new coroutine on each turn, and in a loop
    // that allocates.
    const char* endless[] = {
        "while true do end",
        "local function f() return f() end f()",                                  // a tail call loop
        "while true do pcall(function() while true do end end) end",              // pcall cannot swallow it
        "while true do xpcall(function() while true do end end, function(m) while true do end end) end",
        "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
        "for i = 1, math.huge do local t = {} end",
    };
    for (const char* code : endless) {
        EXPECT_NE(ErrorOf(code).find("script timed out"), std::string::npos) << code;
        EXPECT_EQ(Eval<int>("return 1 + 1"), 2) << code;  // a fresh entry has a fresh deadline
    }
    // Through a host->script call, and a script calling the host calling the script (one deadline).
    Run("function Spin() while true do end end");
    try {
        lua->GetGlobal<LuaFunction>("Spin").Call();
        ADD_FAILURE() << "Spin returned";
    } catch (const LuaError& e) {
        EXPECT_NE(e.message().find("script timed out"), std::string::npos);
    }
    // coroutine.resume turns an error inside the coroutine into a false result, which this
    // function ignores. It would return normally if the timeout were not raised again in the
    // caller.
    Run("function SpinInCoroutine() coroutine.resume(coroutine.create(function() while true do end end)) end");
    EXPECT_THROW(lua->GetGlobal<LuaFunction>("SpinInCoroutine").Call(), LuaError);
    // The timeout leaves f.Call() inside a host function, so it has to cross C++ and Lua once more
    // before ErrorOf sees it, with its text intact.
    Publish(*lua, "Tarvik.CallBack", [](LuaFunction f) { f.Call(); });
    EXPECT_NE(ErrorOf("Host.Tarvik.CallBack(function() while true do end end)").find("script timed out"),
              std::string::npos);
    EXPECT_EQ(Top(), 0);
}

TEST_F(DeadlineTest, ScriptCoroutinesTimeOutAndAreLogged) {
    LogCapture log;
    // The yield parks the coroutine before its endless part, so the loop is entered during
    // RunFrames. No script caller is waiting there to receive the error, which is why the log is
    // checked.
    Run("Host.StartCoroutine(function() coroutine.yield() while true do end end)");
    RunFrames(3);
    EXPECT_TRUE(log.Contains("script timed out")) << log.Dump();
    EXPECT_EQ(Eval<int>("return 3"), 3);
}

TEST_F(DeadlineTest, ScriptsUnderTheLimitAreNotStopped) {
    EXPECT_EQ(Eval<int>("local n = 0 for i = 1, 100000 do n = n + 1 end return n"), 100000);
    lua->SetTimeLimit(0ms);  // no limit
    // The busy wait lasts 0.06 s by os.clock, twice the 30 ms set in SetUp, so it can finish only
    // if 0 switched the limit off.
    EXPECT_EQ(Eval<int>("local t = os.clock() while os.clock() - t < 0.06 do end return 1"), 1);
}

// A script-owned class and an unrelated one, an engine object, a host list.
struct Probe {
    int value = 1;
    int Get() const { return value; }
    ~Probe() { ++sDestroyed; }
    // Counts every destroyed instance, copies included. SetUp zeroes it because a static keeps its
    // value from one test to the next.
    static inline int sDestroyed = 0;
};
struct Other {
    int x = 7;
};

class HostObjectAttack : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        Probe::sDestroyed = 0;
        Class<Probe>(*lua, "Tarvik.Probe").Ctor<>().Field("value", &Probe::value).Method("Get", &Probe::Get);
        Class<Other>(*lua, "Tarvik.Other").Ctor<>().Field("x", &Other::x);
        Publish(*lua, "Tarvik.Ints", [] { return std::vector<int>{1, 2}; });
        Publish(*lua, "Tarvik.Texts", [] { return std::vector<std::string>{"a"}; });
        // Has to follow the registrations, whose constructors it calls. The results stay in
        // globals, so the collector leaves them alone while the tests use them.
        Run("o = Host.Tarvik.Probe() other = Host.Tarvik.Other() ints = Host.Tarvik.Ints() texts = Host.Tarvik.Texts()");
        // The real metatable, as a script would hold it if it could reach it.
        lua_State* L = lua->L();
        lua_getglobal(L, "o");
        // The C API gives the real metatable, where getmetatable in a script gives another table.
        // lua_setglobal pops it, which leaves just o for the lua_pop.
        lua_getmetatable(L, -1);
        lua_setglobal(L, "mt");
        lua_pop(L, 1);
        // Userdata not made by the host: a small one and one as large as a host box.
        lua_newuserdatauv(L, 8, 0);
        lua_setglobal(L, "small");
        // New userdata memory is uninitialised; zeroing it gives a self check that looks inside
        // the same bytes on each run.
        std::memset(lua_newuserdatauv(L, 256, 0), 0, 256);
        lua_setglobal(L, "large");
    }
};

TEST_F(HostObjectAttack, MetamethodsAndMethodsCheckSelf) {
    struct Row {
        const char* code;
        const char* error;
    };
    // The error is matched as a substring, so some rows spell out the full prefix and others just
    // the part that differs. A dot call such as o.Get(other) passes other as self, and the first
    // result of pairs(ints) is the iterator, called here by hand with a foreign list.
    const Row rows[] = {
        {"mt.__index(42, 'value')", "Tarvik.Probe.__index: bad self (Tarvik.Probe expected, got number)"},
        {"mt.__index(nil, 'value')", "bad self (Tarvik.Probe expected, got nil)"},
        {"mt.__index({}, 'value')", "bad self (Tarvik.Probe expected, got table)"},
        {"mt.__index(small, 'value')", "bad self (Tarvik.Probe expected, got userdata)"},
        {"mt.__index(large, 'value')", "bad self (Tarvik.Probe expected, got userdata)"},
        {"mt.__index(other, 'value')", "bad self (Tarvik.Probe expected, got Tarvik.Other)"},
        {"mt.__newindex(42, 'value', 1)", "Tarvik.Probe.__newindex: bad self (Tarvik.Probe expected, got number)"},
        {"mt.__newindex(other, 'value', 1)", "got Tarvik.Other"},
        {"mt.__tostring(small)", "Tarvik.Probe.__tostring: bad self (Tarvik.Probe expected, got userdata)"},
        {"mt.__tostring(coroutine.create(print))", "got thread"},
        {"mt.__gc(42)", "Tarvik.Probe.__gc: bad self (Tarvik.Probe expected, got number)"},
        {"mt.__gc(other)", "got Tarvik.Other"},
        {"o.Get(other)", "Tarvik.Probe.Get: bad self (Tarvik.Probe expected, got Tarvik.Other)"},
        {"o.Get(42)", "Tarvik.Probe.Get: bad self (Tarvik.Probe expected, got number"},
        {"o.Get(nil)", "got nil"},
        {"o.Get({})", "got table"},
        {"o.Get(large)", "got userdata"},
        {"local f = pairs(ints) f(42, 0)", "List.next: bad self (List<int> expected, got number)"},
        {"local f = pairs(ints) f(texts, 0)", "bad self (List<int> expected, got List<string>)"},
        {"local f = pairs(ints) f(o, 0)", "got Tarvik.Probe"},
    };
    for (const auto& r : rows) EXPECT_NE(ErrorOf(r.code).find(r.error), std::string::npos) << r.code << ": " << ErrorOf(r.code);
    // 1 + 7 + 2 = 10. The 7 shows that the __newindex and __gc calls made with other as self did
    // not touch it.
    EXPECT_EQ(Eval<int>("return o:Get() + other.x + #ints"), 10);  // the objects are unharmed
    EXPECT_EQ(Top(), 0);
}

TEST_F(HostObjectAttack, DestroyedEngineObjectsRefuseMethods) {
    GameObject* go = GameObject::Create("Doomed");
    lua->SetGlobal("go", go);
    // The global go outlives the engine object. Methods and fields must then raise an error that
    // names the class, while tostring still answers.
    Object::DestroyImmediate(go);
    EXPECT_NE(ErrorOf("go:SetActive(true)").find("attempt to access 'SetActive' of a destroyed Engine.GameObject"),
              std::string::npos);
    EXPECT_NE(ErrorOf("return go.name").find("destroyed Engine.GameObject"), std::string::npos);
    EXPECT_EQ(Eval<std::string>("return tostring(go)"), "null (Engine.GameObject)");
}

TEST_F(HostObjectAttack, AFinaliserCalledByHandLeavesADestroyedObjectAndRunsOnce) {
    // The second call gets an object that is already finalised and must do nothing: no error, and
    // a count of 1.
    ASSERT_EQ(ErrorOf("mt.__gc(o) mt.__gc(o)"), "");
    EXPECT_EQ(Probe::sDestroyed, 1);
    EXPECT_NE(ErrorOf("return o.value").find("attempt to access 'value' of a destroyed Tarvik.Probe"), std::string::npos);
    EXPECT_NE(ErrorOf("o.value = 3").find("destroyed Tarvik.Probe"), std::string::npos);
    EXPECT_NE(ErrorOf("return o:Get()").find("destroyed Tarvik.Probe"), std::string::npos);
    EXPECT_EQ(Eval<std::string>("return tostring(o)"), "null (Tarvik.Probe)");
    EXPECT_TRUE(Eval<bool>("return Host.IsNull(o)"));
    // Dropping the last reference makes the collector call the finaliser by itself. Two
    // collections are run because Lua finalises such an object in one cycle and frees its memory
    // in a later one.
    ASSERT_EQ(ErrorOf("o = nil collectgarbage() collectgarbage()"), "");
    EXPECT_EQ(Probe::sDestroyed, 1);
}

TEST_F(HostObjectAttack, ScriptsSeeTheClassNameNotTheMetatable) {
    // mt came from the C API in SetUp, so it is the table really in use; scripts must get a
    // different one that carries the name but no metamethods to call.
    EXPECT_TRUE(Eval<bool>("return getmetatable(o) ~= mt and getmetatable(o).__name == 'Tarvik.Probe'"));
    EXPECT_TRUE(Eval<bool>("return getmetatable(o).__index == nil and getmetatable(o).__gc == nil"));
    EXPECT_TRUE(Eval<bool>("return getmetatable(ints).__name == 'List<int>' and getmetatable(ints).__len == nil"));
    // setmetatable takes a table as its first argument, so the userdata keeps its host metatable,
    // as the read of o.value afterwards shows.
    EXPECT_NE(ErrorOf("setmetatable(o, {})").find("table expected"), std::string::npos) << ErrorOf("setmetatable(o, {})");
    EXPECT_EQ(Eval<int>("return o.value"), 1);
}

}  // namespace
}  // namespace LuaTests
