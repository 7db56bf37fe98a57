// The state: text-only chunks, errors both ways, globals, the module searcher.
#include "LuaFixture.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "platform/lua/LuaGlobalMember.h"

using namespace Engine;
using namespace Engine::Lua;

namespace LuaTests {
namespace {

// Covers the Lua state as host code uses it: loading chunks, calling in both directions, globals,
// members of global tables and the module searcher. Control passes from the host into script and
// through published functions back into C++, and errors change form at each border: a script error
// arrives in C++ as LuaError, a C++ exception arrives in script as a Lua error. Host calls use a
// separate thread, CallThread(), so several tests check that its stack rests at one slot and the
// main stack at zero.
TEST_F(LuaFixture, LuaErrorsKeepTheScriptMessageAndTraceback) {
    Run("function Fail(x) error('boom ' .. x) end function FailTable() error({}) end");
    LuaFunction fail = lua->GetGlobal<LuaFunction>("Fail");
    try {
        fail.Call(7);
        FAIL() << "no error";
    } catch (const LuaError& e) {
        // error() adds the chunk name and line in front of the text. The number reads 7 and not
        // 7.0 because Call(7) passes an integer.
        EXPECT_EQ(e.message(), "[string \"test\"]:1: boom 7");
        EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos);
        EXPECT_NE(e.traceback().find("Fail"), std::string::npos);
    }
    EXPECT_EQ(Top(), 0);
    // Messages without position and non-string error objects.
    EXPECT_EQ(ErrorOf("error('中文 message', 0)"), "中文 message");
    // A table has no text of its own, so the message names the type of the error object instead.
    EXPECT_EQ(ErrorOf("FailTable()"), "(error object is a table value)");
    EXPECT_EQ(ErrorOf("local x = "), "[string \"test\"]:1: unexpected symbol near <eof>");
    EXPECT_EQ(Top(), 0);
}

// Host calls run on a thread of their own; scripts must see what they see when run from the main thread.
TEST_F(LuaFixture, ScriptsCalledByTheHostSeeTheMainThread) {
    // Most of these ask something that a coroutine would answer differently from the main thread:
    // whether it is main, can yield, or can be resumed or closed. Each answer is a string, so the
    // two runs can be compared as text.
    const char* cases[] = {
        "local co, main = coroutine.running() return tostring(main)",
        "return coroutine.status(coroutine.running())",
        "return tostring(coroutine.isyieldable())",
        "return select(2, coroutine.resume(coroutine.running()))",
        "return select(2, pcall(coroutine.close, coroutine.running()))",
        "return select(2, pcall(coroutine.yield, 1))",
        "local co = coroutine.create(function() return coroutine.status(coroutine.running()) end) "
        "return select(2, coroutine.resume(co)) .. ' ' .. coroutine.status(co)",
        "local co = coroutine.wrap(function() local c, main = coroutine.running() coroutine.yield(tostring(main)) end) "
        "return co()",
        "local main = coroutine.running() "
        "return select(2, coroutine.resume(coroutine.create(function() return coroutine.status(main) end)))",
    };
    for (const char* code : cases) {
        const auto fromMain = Eval<std::string>(code);
        const auto fromHost = lua->Load(code, "test").Call<std::string>();
        EXPECT_EQ(fromHost, fromMain) << code;
    }
    // Two wrong but equal answers would pass the loop, so these two are pinned to what Lua gives
    // on its main thread.
    EXPECT_EQ(Eval<std::string>(cases[0]), "true");
    EXPECT_EQ(Eval<std::string>(cases[1]), "running");
    // The host call path stays usable after each of those, after errors, and from inside host functions.
    Run("function Add(a, b) return a + b end function Fail() error('x', 0) end");
    auto add = lua->GetGlobal<LuaFunction>("Add");
    auto fail = lua->GetGlobal<LuaFunction>("Fail");
    EXPECT_THROW(fail.Call(), LuaError);
    EXPECT_EQ(add.Call<int>(2, 3), 5);
    // The lambda holds its own copy of add and calls into Lua while another Lua call is still in
    // progress: 4 + 4 and 1 + 1 make 10.
    Publish(*lua, "Twice", [add](int x) { return add.Call<int>(x, x); });
    EXPECT_EQ(lua->Load("return Host.Twice(4) + Host.Twice(1)", "test").Call<int>(), 10);
    EXPECT_EQ(Top(), 0);
    // One slot is the resting height of the call thread; anything above it would be left over from
    // an earlier call.
    EXPECT_EQ(lua_gettop(lua->CallThread()), 1);
}

// Host->script calls of every result kind, finishing or failing at each step (while pushing, in the script,
// converting results), outermost or from inside a host function: the stacks are left as they were, so the
// next call reads its own result.
TEST_F(LuaFixture, HostCallsLeaveTheStacksAsTheyWere) {
    // No Class is registered for this type, so pushing it as an argument fails before the script
    // function is entered.
    struct Unpublished {};
    Run("function Add(a, b) return a + b end function Three() return 1, 'two', 3.5 end function None() end "
        "function Fail() error('x', 0) end function Str() return 'x' end obj = { k = 2 } "
        "function obj:Times(n) return self.k * n end obj.Eight = function() return 8 end obj.Fail = Fail obj.Str = Str");
    auto fn = [this](const char* name) { return lua->GetGlobal<LuaFunction>(name); };
    const auto obj = lua->GetGlobal<LuaTable>("obj");
    // absent names a missing key of a real table and plain a member of a global that is a
    // function. Both must give an empty optional, whereas a missing method called through
    // CallMethod throws.
    GlobalMember eight("obj", "Eight"), failing("obj", "Fail"), text("obj", "Str"), absent("obj", "Nope"), plain("Str", "x");
    for (GlobalMember* m : {&eight, &failing, &text, &absent, &plain}) m->Bind(*lua);
    // Each entry checks its own outcome, and the loops below check the stacks. Three() returns 1,
    // 'two' and 3.5, so a call that wants fewer results has to drop the rest, and tuple<int, int>
    // fails at the second value after the first was already converted.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"void, three results", [&] { fn("Three").Call(); }},
        {"void, none", [&] { fn("None").Call(); }},
        {"integer, three results", [&] { EXPECT_EQ(fn("Three").Call<int>(), 1); }},
        {"bool", [&] { EXPECT_TRUE(fn("Three").Call<bool>()); }},
        {"double", [&] { EXPECT_EQ(fn("Add").Call<double>(0.25, 2), 2.25); }},
        {"string", [&] { EXPECT_EQ(fn("Str").Call<std::string>(), "x"); }},
        {"tuple", [&] { EXPECT_EQ((fn("Three").Call<std::tuple<int, std::string, double>>()),
                                  std::make_tuple(1, std::string("two"), 3.5)); }},
        {"reference", [&] { EXPECT_TRUE(fn("Three").Call<LuaRef>().IsNumber()); }},
        {"method", [&] { EXPECT_EQ(obj.CallMethod<int>("Times", 4), 8); }},
        {"void method", [&] { obj.CallMethod("Times", 4); }},
        {"missing method", [&] { EXPECT_THROW(obj.CallMethod<int>("Nope"), LuaError); }},
        {"script error", [&] { EXPECT_THROW(fn("Fail").Call(), LuaError); }},
        {"integer from nothing", [&] { EXPECT_THROW(fn("None").Call<int>(), LuaError); }},
        {"integer from a string", [&] { EXPECT_THROW(fn("Str").Call<long long>(), LuaError); }},
        {"tuple with a bad second", [&] { EXPECT_THROW((fn("Three").Call<std::tuple<int, int>>()), LuaError); }},
        {"unpublished argument", [&] { EXPECT_THROW(fn("Add").Call(1, Unpublished{}), std::logic_error); }},
        {"global member", [&] { EXPECT_EQ(eight.Call<int>(), std::optional<int>(8)); }},
        {"global member failing", [&] { EXPECT_THROW(failing.Call<int>(), LuaError); }},
        {"global member, bad result", [&] { EXPECT_THROW(text.Call<int>(), LuaError); }},
        {"global member absent", [&] { EXPECT_FALSE(absent.Call<int>()); }},
        {"global member of a function", [&] { EXPECT_FALSE(plain.Call<int>()); }},
    };
    // Fetched ahead of the loops, so the follow-up after each entry is a bare call. A value left
    // behind by the entry could be read in place of the 5.
    const LuaFunction add = fn("Add");
    for (const auto& [name, call] : calls) {
        call();
        EXPECT_EQ(Top(), 0) << name;
        EXPECT_EQ(lua_gettop(lua->CallThread()), 1) << name;
        EXPECT_EQ(add.Call<int>(2, 3), 5) << name;
    }
    // Inside a host function the stack is not empty, so its height is compared with the height on
    // entry and not with 0. The lambda refers to calls and add, which live until this test body
    // ends.
    Publish(*lua, "Nested", [&](size_t i) {
        const int top = lua_gettop(lua->L());
        calls[i].second();
        EXPECT_EQ(lua_gettop(lua->L()), top) << calls[i].first;
        EXPECT_EQ(add.Call<int>(2, 3), 5) << calls[i].first;
        return add.Call<int>(1, 1);
    });
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(Eval<int>("return Host.Nested(" + std::to_string(i) + ")"), 2) << calls[i].first;
        // The same entry again, this time from within a host call, so it runs while CallThread()
        // is already in use. The 2 is Nested's own add(1, 1), which a stray value would displace.
        EXPECT_EQ(lua->Load("return Host.Nested(" + std::to_string(i) + ")", "test").Call<int>(), 2) << calls[i].first;
        EXPECT_EQ(Top(), 0) << calls[i].first;
        EXPECT_EQ(lua_gettop(lua->CallThread()), 1) << calls[i].first;
    }
}

// A global's member function is read raw at every call: replacements count at once, and a global or member
// reached only through a metatable is left to the caller without running any metamethod.
TEST_F(LuaFixture, GlobalMemberReadsRawAtEachCall) {
    // probe counts how often a metamethod runs, and hits must still be 0 at the end.
    Run("hits = 0 probe = function() hits = hits + 1 end");
    GlobalMember member("svc", "F");
    EXPECT_FALSE(member.Bound());
    // Bound while svc does not exist yet, which works because the global is looked up at each Call
    // and not here.
    member.Bind(*lua);
    // The order matters, since the cases build on each other: the second replaces F in the table
    // made by the first, the third replaces the whole table, and the sixth removes the metatable
    // that the fifth put on _G.
    const struct Case {
        const char* setup;
        // Empty when no function is found raw at svc.F, as with F = 6 or with svc = 'F', a string
        // that could be indexed through its metatable.
        std::optional<int> result;
    } cases[] = {
        {"svc = { F = function() return 1 end }", 1},
        {"svc.F = function() return 2 end", 2},
        {"svc = { F = function() return 3 end }", 3},
        {"svc.F = nil setmetatable(svc, { __index = function() probe() return function() return 4 end end })", {}},
        {"svc = nil setmetatable(_G, { __index = function(_, k) probe() return { F = function() return 5 end } end })", {}},
        {"setmetatable(_G, nil) svc = { F = 6 }", {}},
        {"svc = setmetatable({ F = function() return 7 end }, { __index = probe })", 7},
        {"svc = 'F'", {}},
    };
    for (const auto& c : cases) {
        Run(c.setup);
        EXPECT_EQ(member.Call<int>(), c.result) << c.setup;
        EXPECT_EQ(Top(), 0) << c.setup;
        EXPECT_EQ(lua_gettop(lua->CallThread()), 1) << c.setup;
    }
    // The fourth and fifth cases offer F through a metatable alone, and the seventh finds it raw;
    // in none of them may probe have run.
    EXPECT_EQ(Eval<int>("return hits"), 0);
    lua.reset();
    EXPECT_FALSE(member.Bound());
}

TEST_F(LuaFixture, HostExceptionsBecomeLuaErrorsWithWhat) {
    Publish(*lua, "Query", [](const std::string& sql) -> int {
        if (sql.empty()) throw std::runtime_error("sqlite dbPath not specified");
        return 1;
    });
    Publish(*lua, "Nested", [](const LuaFunction& f) { return f.Call<int>(); });
    // A script that catches the error gets the exception's what() as a plain string, with no
    // position put in front.
    EXPECT_EQ(Eval<std::string>("local ok, e = pcall(Host.Query, '') return e"), "sqlite dbPath not specified");
    EXPECT_EQ(ErrorOf("Host.Query('')"), "sqlite dbPath not specified");
    // Lua -> host -> Lua -> error: the innermost script message arrives unchanged.
    EXPECT_EQ(ErrorOf("Host.Nested(function() error('inner', 0) end)"), "inner");
    // The script function returns normally; the failure comes when f.Call<int>() converts 'x'
    // inside the host function, and it travels on as a Lua error.
    EXPECT_EQ(ErrorOf("Host.Nested(function() return 'x' end)"), "bad result #1 (number expected, got string)");
    EXPECT_EQ(Eval<int>("return Host.Nested(function() return 41 end) + 1"), 42);
    EXPECT_EQ(Top(), 0);
}

TEST_F(LuaFixture, DestructorsRunWhenLuaErrorsUnwindHostFrames) {
    // Static because the destructor of a local class cannot use an automatic variable of the
    // enclosing function.
    static int destroyed = 0;
    struct Guard {
        ~Guard() { ++destroyed; }
    };
    // The lua_State* parameter is filled with the calling state and uses up no script argument, so
    // print goes to the LuaFunction.
    Publish(*lua, "CallBack", [](lua_State* L, const LuaFunction&) {
        Guard g;
        // luaL_error does not return and leaves this frame while g is alive. The count of 1
        // requires an unwinding that runs C++ destructors, which a plain longjmp does not promise.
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
    // load reports failure by returning nil and not by raising, so the results are compared in
    // script. Asking for mode 'b' or 'bt' must not let binary chunks in.
    EXPECT_TRUE(Eval<bool>("return load(bin) == nil and load(bin, 'b', 'b') == nil and load(bin, 'b', 'bt', {}) == nil"));
    // Mode 'bt' still accepts text, and the fourth argument serves as the environment: 1 + 2 is 3.
    // Without one, the chunk on the next line reads the global x, 5.
    EXPECT_EQ(Eval<int>("return load('return 1 + x', 'c', 'bt', {x = 2})()"), 3);
    EXPECT_EQ(Eval<int>("x = 5 return load('return x')()"), 5);
}

TEST_F(LuaFixture, ChunkNamesGlobalsAndHostTable) {
    lua->DoString("value = 1", "language.lua");
    EXPECT_EQ(lua->GetGlobal<int>("value"), 1);
    lua->SetGlobal("paraTable", lua->NewTable());
    EXPECT_TRUE(Eval<bool>("return type(paraTable) == 'table'"));
    // nullptr is converted to nil, and assigning nil removes the global.
    lua->SetGlobal("paraTable", nullptr);
    EXPECT_TRUE(Eval<bool>("return paraTable == nil"));
    // The chunk prefix is 15 characters long, so the line number and the message stay out of the
    // comparison.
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
    // A returned text is compiled as the module, and nullopt says that the host has no such
    // module, which require then reports. asked is captured by reference to record which names
    // arrive and in what order.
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
