// References held by the host: release from other threads, function identity, callables.
#include "LuaFixture.h"

#include <thread>
#include <unordered_map>

using namespace Engine;
using namespace Engine::Lua;

namespace LuaTests {
namespace {

// Exercises references to Lua tables and functions that C++ code holds: when a registry slot is
// given back, how identity carries over into ids, equality and hashing, and how callables and
// tables are converted, called and indexed from the host. SlotHoldsTable looks straight into the
// registry, so the release test can watch a slot without going through the wrapper it is testing.
// The other tests publish small host functions or fetch script values, run script text against
// them and compare what was captured in C++; several end by checking that the Lua stack is back at
// zero.
bool SlotHoldsTable(lua_State* L, int slot) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot);
    bool t = lua_istable(L, -1);
    lua_pop(L, 1);
    return t;
}

TEST_F(LuaFixture, ReleasedFromAnotherThreadIsFreedAtTheNextTick) {
    Run("t = {}");
    auto ref = std::make_unique<LuaTable>(lua->GetGlobal<LuaTable>("t"));
    LuaTable copy = *ref;  // copies share the one reference
    // Kept as a plain int because both wrappers give up their reference before the slot is
    // inspected for the last time.
    const int slot = ref->RegistryRef();
    EXPECT_EQ(copy.RegistryRef(), slot);
    ref.reset();
    EXPECT_TRUE(SlotHoldsTable(lua->L(), slot));
    // The move makes the closure hold the last reference, and assigning an empty table drops it on
    // the worker thread. join() has to come before the count is read, or the release might not be
    // queued yet.
    std::thread([c = std::move(copy)]() mutable { c = LuaTable(); }).join();
    EXPECT_EQ(lua->PendingReleases(), 1u);
    EXPECT_TRUE(SlotHoldsTable(lua->L(), slot));  // still held until the step
    lua->Tick();
    EXPECT_EQ(lua->PendingReleases(), 0u);
    // The table is still alive through the global t, so a false answer speaks of the registry slot
    // and not of the table being collected.
    EXPECT_FALSE(SlotHoldsTable(lua->L(), slot));
    // Released on the main thread: at once.
    LuaTable direct = lua->GetGlobal<LuaTable>("t");
    const int slot2 = direct.RegistryRef();
    direct = LuaTable();
    EXPECT_FALSE(SlotHoldsTable(lua->L(), slot2));
}

TEST_F(LuaFixture, ReferencesOutlivingTheStateAreHarmless) {
    LuaFunction f = lua->Eval<LuaFunction>("return function() end");
    // From here on f outlives its state: Call must fail with a LuaError, and f's destructor runs
    // at the end of the test with no state left.
    lua.reset();
    EXPECT_FALSE(f.StateAlive());
    EXPECT_THROW(f.Call(), LuaError);
}

TEST_F(LuaFixture, SameFunctionGivesTheSameNumberForItsLife) {
    std::vector<long long> ids;
    // Each call is handed a newly converted LuaFunction, so equal ids must come from the Lua
    // function itself and not from the wrapper.
    Publish(*lua, "Timeout", [&ids](float, const LuaFunction& f) {
        ids.push_back(f.Id());
        return f.Id();
    });
    Run("function cb() end local other = function() end "
        "a = Host.Timeout(1, cb) b = Host.Timeout(2, cb) c = Host.Timeout(1, other)");
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_NE(ids[0], ids[2]);
    // The wrappers of the earlier calls are gone by now, so an id tied to one of them could change
    // here; cb is still a global and must keep its number.
    EXPECT_EQ(Eval<long long>("collectgarbage() return Host.Timeout(3, cb)"), ids[0]);
    LuaFunction x = lua->GetGlobal<LuaFunction>("cb"), y = lua->GetGlobal<LuaFunction>("cb");
    EXPECT_TRUE(x == y);
    // Equal functions must hash alike, or one function could take up two entries in an unordered
    // container.
    EXPECT_EQ(std::hash<LuaFunction>()(x), std::hash<LuaFunction>()(y));
}

TEST_F(LuaFixture, TablesAreMapKeysByIdentity) {
    std::unordered_map<LuaTable, int> hits;
    // A new key starts at 0, so a goes to 1 and then 2 while b gets 1, although both tables are
    // empty and would be equal by content.
    Publish(*lua, "Add", [&hits](const LuaTable& t) { ++hits[t]; });
    Run("a, b = {}, {} Host.Add(a) Host.Add(b) Host.Add(a)");
    EXPECT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[lua->GetGlobal<LuaTable>("a")], 2);
    EXPECT_EQ(hits[lua->GetGlobal<LuaTable>("b")], 1);
}

TEST_F(LuaFixture, CallablesConvertBothWays) {
    std::function<int(int, int)> luaAdd;
    Publish(*lua, "Take", [&luaAdd](std::function<int(int, int)> f) { luaAdd = std::move(f); });
    Publish(*lua, "Give", [] { return std::function<std::string(const std::string&)>([](const std::string& s) { return s + "!"; }); });
    Publish(*lua, "GiveNone", [] { return std::function<void()>(); });
    Run("Host.Take(function(a, b) return a + b end)");
    ASSERT_TRUE(luaAdd);
    EXPECT_EQ(luaAdd(2, 3), 5);
    EXPECT_EQ(Eval<std::string>("return Host.Give()('hi')"), "hi!");
    EXPECT_TRUE(Eval<bool>("return Host.GiveNone() == nil"));
    // nil arrives as an empty std::function and replaces the adder stored before, the reverse of
    // GiveNone, where an empty function reaches the script as nil.
    Run("Host.Take(nil)");
    EXPECT_FALSE(luaAdd);
    LuaFunction mul = MakeFunction(*lua, [](double a, double b) { return a * b; });
    EXPECT_EQ(mul.Call<double>(1.5, 2), 3.0);
    auto typed = lua->Eval<LuaFunction>("return function(t, ...) return t.n + select('#', ...) end").As<int(LuaTable, VarArgs)>();
    LuaTable t = lua->NewTable();
    t.Set("n", 10);
    VarArgs args;
    args.values.push_back(lua->Eval<LuaRef>("return 1"));
    // An empty LuaRef is passed as nil and still takes up an argument place, so n = 10 plus
    // select('#') = 2 gives 12.
    args.values.push_back(LuaRef());
    EXPECT_EQ(typed(t, args), 12);
    EXPECT_EQ(Top(), 0);
}

TEST_F(LuaFixture, TableAccess) {
    LuaTable t = lua->Eval<LuaTable>("return setmetatable({a = 1}, {__index = function(_, k) return k .. '?' end})");
    EXPECT_EQ(t.Get<int>("a"), 1);
    EXPECT_EQ(t.Get<std::string>("b"), "b?");
    // The __index function answered 'b?' without storing it, so a raw read still finds nothing
    // under b.
    EXPECT_TRUE(t.RawGet<LuaRef>("b").IsNil());
    t.Set(1, "x");
    EXPECT_EQ(t.Length(), 1u);
    int pairs = 0;
    t.ForEach([&pairs](const LuaRef&, const LuaRef&) { ++pairs; });
    // The two pairs are a = 1 and [1] = 'x'; the key b, which __index answered, is not among them.
    EXPECT_EQ(pairs, 2);
    LuaTable meta = lua->Eval<LuaTable>("return {__index = function() return 'm' end}");
    LuaTable plain = lua->NewTable();
    plain.SetMetatable(meta);
    EXPECT_EQ(plain.Get<std::string>("z"), "m");
    EXPECT_EQ(MakeRef(*lua, Vector3{1, 2, 3}).As<Vector3>(), (Vector3{1, 2, 3}));
    EXPECT_EQ(MakeRef(*lua, std::string("s")).As<std::string>(), "s");
    LuaTable bad = lua->Eval<LuaTable>("return setmetatable({}, {__index = function() error('no read', 0) end})");
    EXPECT_THROW(bad.Get<int>("x"), LuaError);
    EXPECT_EQ(Top(), 0);
}

TEST_F(LuaFixture, MethodsByNameGetTheTableFirstAndHonourMetatables) {
    // The line layout of this chunk matters: Fail raises on its third line, which the traceback
    // check below looks for.
    Run(R"(Base = {} Base.__index = Base
           function Base:Add(a, b) return self.n + a + b, self == obj end
           function Base:Fail() error('failed here') end
           obj = setmetatable({ n = 10 }, Base))");
    auto obj = lua->GetGlobal<LuaTable>("obj");
    EXPECT_EQ(obj.CallMethod<long long>("Add", 1, 2), 13);  // inherited through __index
    auto [sum, isSelf] = obj.CallMethod<std::tuple<long long, bool>>("Add", 0, 0);
    EXPECT_EQ(sum, 10);
    EXPECT_TRUE(isSelf);
    // Nope is absent and n is the number 10; both must be reported as no such function, not as a
    // failed call.
    for (const char* missing : {"Nope", "n"}) {
        try {
            obj.CallMethod(missing);
            ADD_FAILURE() << missing;
        } catch (const LuaError& e) {
            EXPECT_EQ(e.message(), std::string("no such function ") + missing);
        }
    }
    try {
        obj.CallMethod("Fail");
        ADD_FAILURE() << "Fail returned";
    } catch (const LuaError& e) {
        EXPECT_NE(e.message().find("failed here"), std::string::npos);
        EXPECT_NE(e.traceback().find("\"test\"]:3"), std::string::npos) << e.traceback();
    }
    EXPECT_EQ(Top(), 0);
}

}  // namespace
}  // namespace LuaTests
