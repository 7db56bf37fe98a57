/*
 * Builds one sandboxed Lua state and routes host code into it and errors back out. The constructor
 * prepares the registry tables, the call thread and the builtins. Chunks are compiled on the main
 * Lua thread and run through PCall, which turns a Lua failure into a LuaError carrying the
 * traceback that ErrorHandler left in the state. References dropped on other threads wait in the
 * shared core until Tick frees them, so Tick has to be called regularly.
 */
#include "platform/lua/LuaState.h"

#include <new>

#include "platform/lua/LuaClass.h"
#include "platform/lua/LuaRef.h"
#include "platform/lua/LuaBuiltins.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaWatchdog.h"

namespace Engine::Lua {

namespace {
// Live states, newest last (Current() is the newest).
std::vector<LuaState*>& LiveStates() {
    static std::vector<LuaState*> states;
    return states;
}

// Throws because Lua aborts the process if a panic function returns.
int Panic(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    throw LuaError(msg ? msg : "unprotected Lua error");
}

}  // namespace

void detail::StateCore::Release(int ref) {
    if (ref == LUA_NOREF || ref == LUA_REFNIL) return;
    if (std::this_thread::get_id() == mainThread) {
        if (!closed) luaL_unref(L, LUA_REGISTRYINDEX, ref);
        return;
    }
    // Only the main thread may touch the registry, so other threads just queue the ref number.
    // Once the state is closed the number is dropped, since closing frees the whole registry.
    std::lock_guard<std::mutex> lock(mutex);
    if (!closed) pending.push_back(ref);
}

LuaState::LuaState() : mCore(std::make_shared<detail::StateCore>()) {
    mL = luaL_newstate();
    if (!mL) throw std::bad_alloc();
    *static_cast<LuaState**>(lua_getextraspace(mL)) = this;
    mCore->L = mL;
    mCore->mainThread = std::this_thread::get_id();
    lua_atpanic(mL, &Panic);
    detail::OpenSandboxedLibs(mL);
    mWatchdog = std::make_unique<detail::Watchdog>(*this, kDefaultTimeLimit);

    lua_newtable(mL);
    lua_newtable(mL);
    // Weak keys let objects that have been given an id still be collected.
    lua_pushstring(mL, "k");
    lua_setfield(mL, -2, "__mode");
    lua_setmetatable(mL, -2);
    mIdTableRef = luaL_ref(mL, LUA_REGISTRYINDEX);

    lua_newtable(mL);
    lua_pushvalue(mL, -1);
    lua_setfield(mL, LUA_REGISTRYINDEX, "hub.Host");
    lua_pushvalue(mL, -1);
    mHostRef = luaL_ref(mL, LUA_REGISTRYINDEX);
    lua_setglobal(mL, "Host");

    // The registry reference keeps the thread from being collected. The handler pushed next
    // becomes slot 1 of its stack.
    mCall = lua_newthread(mL);
    mCallRef = luaL_ref(mL, LUA_REGISTRYINDEX);
    lua_pushcfunction(mCall, &ErrorHandler);
    mCore->call = mCall;
    mCore->entries = &mEntries;
    mEntries.running.store(mCall, std::memory_order_relaxed);

    mClasses = std::make_unique<detail::ClassRegistry>(mL);
    detail::RegisterBuiltins(*this);

    LiveStates().push_back(this);
}

LuaState::~LuaState() {
    // Stopped first, while the entries and the Lua state it watches still exist.
    mWatchdog.reset();
    std::erase(LiveStates(), this);
    {
        std::lock_guard<std::mutex> lock(mCore->mutex);
        // Set before lua_close so that references released by finalisers during the close do
        // nothing.
        mCore->closed = true;
        mCore->call = nullptr;
        mCore->pending.clear();
    }
    lua_close(mL);
    mCore->L = nullptr;
    mClasses.reset();
}

LuaState* LuaState::Current() { return LiveStates().empty() ? nullptr : LiveStates().back(); }

void LuaState::SetTimeLimit(std::chrono::milliseconds limit) { mWatchdog->SetLimit(limit); }
std::chrono::milliseconds LuaState::timeLimit() const { return mWatchdog->Limit(); }

int LuaState::ErrorHandler(lua_State* L) {
    LuaState& s = From(L);
    luaL_traceback(L, L, nullptr, 1);
    size_t len = 0;
    const char* tb = lua_tolstring(L, -1, &len);
    // Copied before lua_settop drops the string. Slot 1, the original error object, is then
    // returned unchanged.
    s.mLastTraceback.assign(tb, len);
    lua_settop(L, 1);
    return 1;
}

LuaError LuaState::PopError(lua_State* L) {
    std::string msg;
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        msg.assign(s, len);
    } else {
        msg = std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
    }
    lua_pop(L, 1);
    // Emptying the stored traceback keeps a later error that never ran the handler, such as a
    // syntax error, from reporting this one.
    return LuaError(msg, std::exchange(mLastTraceback, {}));
}

void LuaState::PCall(lua_State* L, int nargs, int nresults) {
    ScriptEntry entry(L);
    // The function's own slot. With the function at 1 and two arguments at 2 and 3, base is 3 - 2
    // = 1; the handler goes in there and the function moves to 2.
    const int base = lua_gettop(L) - nargs;
    lua_pushcfunction(L, &ErrorHandler);
    lua_insert(L, base);
    const int status = lua_pcall(L, nargs, nresults, base);
    lua_remove(L, base);
    if (status != LUA_OK) throw From(L).PopError(L);
}

void LuaState::PCall(int nargs, int nresults) { PCall(mL, nargs, nresults); }

void LuaState::DoString(std::string_view code, const std::string& chunkName) {
    StackGuard guard(mL);
    if (luaL_loadbufferx(mL, code.data(), code.size(), chunkName.c_str(), "t") != LUA_OK) throw PopError(mL);
    PCall(0, 0);
}

LuaFunction LuaState::Load(std::string_view code, const std::string& chunkName) {
    StackGuard guard(mL);
    if (luaL_loadbufferx(mL, code.data(), code.size(), chunkName.c_str(), "t") != LUA_OK) throw PopError(mL);
    return LuaFunction(LuaRef::FromStack(mL, -1));
}

LuaTable LuaState::Globals() {
    StackGuard guard(mL);
    lua_pushglobaltable(mL);
    return LuaTable(LuaRef::FromStack(mL, -1));
}

LuaTable LuaState::HostTable() {
    StackGuard guard(mL);
    lua_rawgeti(mL, LUA_REGISTRYINDEX, mHostRef);
    return LuaTable(LuaRef::FromStack(mL, -1));
}

LuaTable LuaState::NewTable() {
    StackGuard guard(mL);
    lua_newtable(mL);
    return LuaTable(LuaRef::FromStack(mL, -1));
}

void LuaState::Tick() {
    std::vector<int> refs;
    {
        std::lock_guard<std::mutex> lock(mCore->mutex);
        // Swapping keeps the lock short: other threads can queue more refs while these are freed.
        refs.swap(mCore->pending);
    }
    for (int r : refs) luaL_unref(mL, LUA_REGISTRYINDEX, r);
    ScriptEntry entry(mL);  // script finalisers run here
    lua_gc(mL, LUA_GCSTEP, 0);
}

size_t LuaState::PendingReleases() {
    std::lock_guard<std::mutex> lock(mCore->mutex);
    return mCore->pending.size();
}

int LuaState::Searcher(lua_State* L) {
    LuaState& s = From(L);
    size_t len = 0;
    const char* name = luaL_checklstring(L, 1, &len);
    std::optional<std::string> text;
    std::string message;
    try {
        if (s.mSearcher) text = s.mSearcher(std::string(name, len));
    } catch (const std::exception& e) {
        message = e.what();
    }
    // Raised here, outside the catch block, so lua_error does not jump out of an active exception
    // handler.
    if (!message.empty()) {
        lua_pushlstring(L, message.data(), message.size());
        return lua_error(L);
    }
    if (!text) {
        lua_pushfstring(L, "\n\tno host module '%s'", name);
        return 1;
    }
    if (luaL_loadbufferx(L, text->data(), text->size(), name, "t") != LUA_OK) return lua_error(L);
    lua_pushvalue(L, 1);
    // The compiled chunk is the loader; the module name is the extra value require passes to it.
    return 2;
}

void LuaState::SetModuleSearcher(ModuleSearcher searcher) {
    mSearcher = std::move(searcher);
    // Later calls only replace the callback, as the installed entry reads mSearcher on each
    // lookup.
    if (mSearcherInstalled) return;
    StackGuard guard(mL);
    lua_getglobal(mL, "package");
    lua_getfield(mL, -1, "searchers");
    lua_getglobal(mL, "table");
    lua_getfield(mL, -1, "insert");
    // The stack holds package, searchers, table, insert, so -3 is searchers. The call made is
    // table.insert(searchers, 2, Searcher).
    lua_pushvalue(mL, -3);
    lua_pushinteger(mL, 2);
    lua_pushcfunction(mL, &Searcher);
    PCall(3, 0);
    mSearcherInstalled = true;
}

// Returns 0 for nil, booleans, numbers, strings and light userdata. Real ids start at 1 and are
// not reused, even after their object is collected.
long long LuaState::IdOf(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TTABLE: case LUA_TFUNCTION: case LUA_TUSERDATA: case LUA_TTHREAD: break;
        default: return 0;
    }
    // Made absolute because the pushes below would shift a relative index: with five values, -1
    // becomes 5.
    idx = lua_absindex(L, idx);
    lua_rawgeti(L, LUA_REGISTRYINDEX, mIdTableRef);
    lua_pushvalue(L, idx);
    if (lua_rawget(L, -2) == LUA_TNUMBER) {
        long long id = lua_tointeger(L, -1);
        lua_pop(L, 2);
        return id;
    }
    lua_pop(L, 1);
    long long id = mCore->nextId++;
    lua_pushvalue(L, idx);
    lua_pushinteger(L, id);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return id;
}

}  // namespace Engine::Lua
