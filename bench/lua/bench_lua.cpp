// The binding layer against the raw Lua C API: host->Lua calls, bound methods, property reads, Lua methods
// called by name, fresh host objects, and the deadline hook's cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "platform/lua/Lua.h"

using namespace Engine::Lua;

namespace {

// Most benchmarks come in pairs that do the same work, once through the plain Lua C API and once
// through the binding layer, so the difference is the layer's cost. Counter is the shared host
// object. Calls from the host are timed one by one, while calls from Lua go through RunLoop, which
// runs a Lua snippet 1000 times per iteration on the global named obj; each such benchmark must
// set obj first. Each benchmark function has its own LuaState, so bindings and garbage do not
// carry over.
struct Counter {
    long long value = 0;
    long long Add(long long n) { return value += n; }
};

// Passes of the Lua loop per benchmark iteration. The single call into Lua is spread over them and
// hardly counts in the per-item time.
constexpr int kLoop = 1000;

// ---- host -> Lua -----------------------------------------------------------------------------

void BM_RawPcall(benchmark::State& st) {
    LuaState lua;
    lua_State* L = lua.L();
    lua.DoString("function add(a, b) return a + b end");
    lua_getglobal(L, "add");
    // luaL_ref pops the function and keeps it in the registry, so the loop fetches it by integer
    // and not by a global name lookup.
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    long long sum = 0;
    for (auto _ : st) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushinteger(L, 1);
        lua_pushinteger(L, 2);
        if (lua_pcall(L, 2, 1, 0) != LUA_OK) st.SkipWithError("pcall failed");
        sum += lua_tointeger(L, -1);
        // lua_pcall leaves one value whether it succeeds or fails, the result or the error, so one
        // pop keeps the stack level.
        lua_pop(L, 1);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_RawPcall);

void BM_LayerCall(benchmark::State& st) {
    LuaState lua;
    lua.DoString("function add(a, b) return a + b end");
    // Looked up once before the loop, matching the registry reference of the raw version.
    LuaFunction add = lua.GetGlobal<LuaFunction>("add");
    long long sum = 0;
    for (auto _ : st) sum += add.Call<long long>(1, 2);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_LayerCall);

// ---- Lua -> host: a method call ------------------------------------------------------------------

const char* kRawMeta = "bench.Counter";

// luaL_checkudata raises a Lua error unless argument 1 carries the kRawMeta metatable, so the cast
// is reached with a Counter. The return value is the number of results.
int RawAdd(lua_State* L) {
    auto* c = static_cast<Counter*>(luaL_checkudata(L, 1, kRawMeta));
    lua_pushinteger(L, c->Add(luaL_checkinteger(L, 2)));
    return 1;
}

// Runs on each field read. The length is compared before the bytes, and any key other than value
// returns no result, which Lua reads as nil.
int RawIndex(lua_State* L) {
    auto* c = static_cast<Counter*>(luaL_checkudata(L, 1, kRawMeta));
    size_t len = 0;
    const char* key = luaL_checklstring(L, 2, &len);
    if (len == 5 && std::memcmp(key, "value", 5) == 0) {
        lua_pushinteger(L, c->value);
        return 1;
    }
    return 0;
}

// A userdata with a hand-written binding: methods in a table as __index.
void PushRawCounter(lua_State* L, bool fieldIndex) {
    // Constructs the Counter inside memory owned by Lua. No __gc is needed here, since Counter has
    // a trivial destructor.
    new (lua_newuserdatauv(L, sizeof(Counter), 0)) Counter;
    // luaL_newmetatable pushes the metatable in either case but returns nonzero only on creation,
    // so the methods table is built once per state.
    if (luaL_newmetatable(L, kRawMeta)) {
        lua_newtable(L);
        lua_pushcfunction(L, &RawAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "methods");
    }
    // A function as __index serves field reads, and a table serves method lookups without a C
    // call. Each benchmark takes the form it needs.
    if (fieldIndex) {
        lua_pushcfunction(L, &RawIndex);
    } else {
        lua_getfield(L, -1, "methods");
    }
    lua_setfield(L, -2, "__index");
    // Pops the metatable and leaves the userdata on top for the caller's lua_setglobal.
    lua_setmetatable(L, -2);
}

void RunLoop(benchmark::State& st, LuaState& lua, const char* body) {
    // The body can use o, n, i and x. For "x = o:Add(1)" the chunk returns function(o, n) local x
    // = 0 for i = 1, n do x = o:Add(1) end return x end.
    std::string code = std::string("return function(o, n) local x = 0 for i = 1, n do ") + body + " end return x end";
    LuaFunction loop = lua.Eval<LuaFunction>(code);
    lua_State* L = lua.L();
    lua_getglobal(L, "obj");
    // The reference keeps the object, so the stack slot can be popped before the loop starts.
    LuaRef obj = LuaRef::FromStack(L, -1);
    lua_pop(L, 1);
    for (auto _ : st) benchmark::DoNotOptimize(loop.Call<long long>(obj, kLoop));
    // Counts loop passes as items, so the rate is per operation and not per 1000.
    st.SetItemsProcessed(st.iterations() * kLoop);
}

void BM_RawCFunctionMethod(benchmark::State& st) {
    LuaState lua;
    PushRawCounter(lua.L(), false);
    lua_setglobal(lua.L(), "obj");
    RunLoop(st, lua, "x = o:Add(1)");
}
BENCHMARK(BM_RawCFunctionMethod);

void BM_BoundMethod(benchmark::State& st) {
    LuaState lua;
    Class<Counter>(lua, "Bench.Counter").Ctor<>().Method("Add", &Counter::Add).Field("value", &Counter::value);
    lua.DoString("obj = Host.Bench.Counter()");
    RunLoop(st, lua, "x = o:Add(1)");
}
BENCHMARK(BM_BoundMethod);

// ---- Lua -> host: a field read ------------------------------------------------------------------

void BM_RawFieldRead(benchmark::State& st) {
    LuaState lua;
    PushRawCounter(lua.L(), true);
    lua_setglobal(lua.L(), "obj");
    // The field stays 0, so x does too; the work measured is the read and the addition.
    RunLoop(st, lua, "x = x + o.value");
}
BENCHMARK(BM_RawFieldRead);

void BM_BoundPropertyRead(benchmark::State& st) {
    LuaState lua;
    Class<Counter>(lua, "Bench.Counter").Ctor<>().Method("Add", &Counter::Add).Field("value", &Counter::value);
    lua.DoString("obj = Host.Bench.Counter()");
    RunLoop(st, lua, "x = x + o.value");
}
BENCHMARK(BM_BoundPropertyRead);

// ---- C++ calls a Lua method of a table by name, self first (the typed bridges' call) ----------------

const char* kScriptClass = "obj = { n = 0 } function obj:Add(k) self.n = self.n + k return self.n end";

void BM_RawMethodByName(benchmark::State& st) {
    LuaState lua;
    lua_State* L = lua.L();
    lua.DoString(kScriptClass);
    lua_getglobal(L, "obj");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    long long sum = 0;
    for (auto _ : st) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_getfield(L, -1, "Add");
        // The stack holds obj then Add; the insert turns this into Add then obj, which makes obj
        // the self argument. With the pushed 1 that is two arguments for lua_pcall.
        lua_insert(L, -2);
        lua_pushinteger(L, 1);
        if (lua_pcall(L, 2, 1, 0) != LUA_OK) st.SkipWithError("pcall failed");
        sum += lua_tointeger(L, -1);
        lua_pop(L, 1);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_RawMethodByName);

void BM_LayerMethodByName(benchmark::State& st) {
    LuaState lua;
    lua.DoString(kScriptClass);
    LuaTable obj = lua.GetGlobal<LuaTable>("obj");
    long long sum = 0;
    // Add is looked up by name on each call, as lua_getfield does in the raw loop.
    for (auto _ : st) sum += obj.CallMethod<long long>("Add", 1);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_LayerMethodByName);

// ---- a fresh host object pushed by value, and host objects constructed from Lua -------------------

const char* kRawBoxMeta = "bench.Box";

// Runs the destructor and frees nothing, because the memory of the userdata belongs to Lua.
int RawGc(lua_State* L) {
    static_cast<Counter*>(lua_touserdata(L, 1))->~Counter();
    return 0;
}

// RawBoxClass must have run on this state first, since the metatable is found by name in the
// registry.
void PushRawFresh(lua_State* L) {
    new (lua_newuserdatauv(L, sizeof(Counter), 0)) Counter;
    luaL_setmetatable(L, kRawBoxMeta);
}

void RawBoxClass(lua_State* L) {
    luaL_newmetatable(L, kRawBoxMeta);
    lua_pushcfunction(L, &RawGc);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
}

void BM_RawPushFresh(benchmark::State& st) {
    LuaState lua;
    lua_State* L = lua.L();
    RawBoxClass(L);
    for (auto _ : st) {
        PushRawFresh(L);
        // The popped object becomes garbage, so the collector's work and the __gc calls are part
        // of the measured time.
        lua_pop(L, 1);
    }
}
BENCHMARK(BM_RawPushFresh);

void BM_LayerPushFresh(benchmark::State& st) {
    LuaState lua;
    lua_State* L = lua.L();
    Class<Counter>(lua, "Bench.Counter").Ctor<>().Method("Add", &Counter::Add);
    for (auto _ : st) {
        // A new Counter is passed by value each time, so the layer meets an object it has not seen
        // before.
        detail::PushValues(L, Counter{});
        lua_pop(L, 1);
    }
}
BENCHMARK(BM_LayerPushFresh);

// A class that lets fresh objects skip the identity map.
void BM_LayerPushFreshWithoutIdentity(benchmark::State& st) {
    LuaState lua;
    lua_State* L = lua.L();
    Class<Counter>(lua, "Bench.Counter").Ctor<>().Method("Add", &Counter::Add).FreshWithoutIdentity();
    for (auto _ : st) {
        detail::PushValues(L, Counter{});
        lua_pop(L, 1);
    }
}
BENCHMARK(BM_LayerPushFreshWithoutIdentity);

void BM_RawConstruct1000(benchmark::State& st) {
    LuaState lua;
    lua_State* L = lua.L();
    RawBoxClass(L);
    // The lambda captures nothing and so converts to a lua_CFunction.
    lua_pushcfunction(L, [](lua_State* s) -> int {
        PushRawFresh(s);
        return 1;
    });
    // Here obj is the constructor function itself, since RunLoop passes that global as o and the
    // body calls o().
    lua_setglobal(L, "obj");
    RunLoop(st, lua, "local c = o()");
}
BENCHMARK(BM_RawConstruct1000);

void BM_LayerConstruct1000(benchmark::State& st) {
    LuaState lua;
    Class<Counter>(lua, "Bench.Counter").Ctor<>().Method("Add", &Counter::Add);
    // Takes the New function itself, so the loop calls a plain function as in the raw version.
    lua.DoString("obj = Host.Bench.Counter.New");
    RunLoop(st, lua, "local c = o()");
}
BENCHMARK(BM_LayerConstruct1000);

void BM_LayerConstructWithoutIdentity1000(benchmark::State& st) {
    LuaState lua;
    Class<Counter>(lua, "Bench.Counter").Ctor<>().Method("Add", &Counter::Add).FreshWithoutIdentity();
    lua.DoString("obj = Host.Bench.Counter.New");
    RunLoop(st, lua, "local c = o()");
}
BENCHMARK(BM_LayerConstructWithoutIdentity1000);

// ---- the deadline hook on a call-heavy script (Lua calls and host method calls) ------------------

void CallHeavy(benchmark::State& st, bool deadline) {
    LuaState lua;
    if (!deadline) lua.SetTimeLimit(std::chrono::milliseconds(0));
    Class<Counter>(lua, "Bench.Counter").Ctor<>().Method("Add", &Counter::Add);
    lua.DoString("obj = Host.Bench.Counter()");
    // One pass makes two Lua calls and one bound method call. inc(x) - x is 1, so Add(1) returns
    // the new total: a fresh object takes x from 0 to 1 on the first pass and to 1000 on the last.
    lua.DoString("local function inc(x) return x + 1 end function step(o, x) return o:Add(inc(x) - x) end");
    RunLoop(st, lua, "x = step(o, x)");
}
void BM_CallHeavyNoDeadline(benchmark::State& st) { CallHeavy(st, false); }
void BM_CallHeavyWithDeadline(benchmark::State& st) { CallHeavy(st, true); }
BENCHMARK(BM_CallHeavyNoDeadline);
BENCHMARK(BM_CallHeavyWithDeadline);

// The same loop with nothing in it: the Lua overhead both sides share.
void BM_EmptyLoop(benchmark::State& st) {
    LuaState lua;
    // RunLoop reads the global obj, so it needs a value even though the body does not use it.
    lua.DoString("obj = {}");
    RunLoop(st, lua, "x = x + 1");
}
BENCHMARK(BM_EmptyLoop);

}  // namespace

BENCHMARK_MAIN();
