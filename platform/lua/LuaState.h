#pragma once
// The one Lua 5.4 state: standard libraries, text-only chunks, globals, the `Host` root table,
// housekeeping (GC step and references released from other threads) and the module searcher hook.
// Include "platform/lua/Lua.h" to use the templates (Call, GetGlobal, SetGlobal).
#include <lua.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/lua/LuaError.h"

namespace Engine::Lua {

class LuaRef;
class LuaTable;
class LuaFunction;

namespace detail {
class ClassRegistry;

// Shared by the state and every reference, so references outlive the state safely.
struct StateCore {
    lua_State* L = nullptr;
    std::thread::id mainThread;
    bool closed = false;
    long long nextId = 1;
    std::mutex mutex;
    std::vector<int> pending;  // registry refs released off the main thread

    void Release(int ref);
};
}  // namespace detail

// Restores the stack height when it goes out of scope.
class StackGuard {
public:
    explicit StackGuard(lua_State* L) : mL(L), mTop(lua_gettop(L)) {}
    ~StackGuard() { lua_settop(mL, mTop); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;
    int top() const { return mTop; }

private:
    lua_State* mL;
    int mTop;
};

class LuaState {
public:
    // Returns a module's source text, or nothing when the module is not the host's.
    using ModuleSearcher = std::function<std::optional<std::string>(const std::string& module)>;

    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // The most recently created live state, or null.
    static LuaState* Current();
    // The state owning L (any of its threads).
    static LuaState& From(lua_State* L) { return **static_cast<LuaState**>(lua_getextraspace(L)); }

    lua_State* L() const { return mL; }
    const std::shared_ptr<detail::StateCore>& Core() const { return mCore; }
    detail::ClassRegistry& Classes() { return *mClasses; }

    // Runs a text chunk (precompiled bytecode is refused). Throws LuaError.
    void DoString(std::string_view code, const std::string& chunkName = "chunk");
    // Runs a text chunk and converts its first result.
    template <class R> R Eval(std::string_view code, const std::string& chunkName = "chunk");
    // Compiles a text chunk into a function without running it. Throws LuaError on a syntax error.
    LuaFunction Load(std::string_view code, const std::string& chunkName);

    template <class T> T GetGlobal(const std::string& name);
    template <class T> void SetGlobal(const std::string& name, T&& value);
    LuaTable Globals();
    // The root table every host class is published under.
    LuaTable HostTable();
    LuaTable NewTable();

    // Housekeeping: frees references released from other threads, then runs one GC step.
    void Tick();
    size_t PendingReleases();

    // Adds a package.searchers entry (after the preload searcher) asking `searcher` for module texts.
    void SetModuleSearcher(ModuleSearcher searcher);

    // Calls the function at stack slot -(nargs+1) with the message handler; throws LuaError on failure.
    // On success the results are on the stack (nresults may be LUA_MULTRET).
    void PCall(int nargs, int nresults);
    static void PCall(lua_State* L, int nargs, int nresults);
    // Builds the LuaError of a failed call whose error object is on top of L (and pops it).
    LuaError PopError(lua_State* L);

    // Registry table (weak-keyed) giving each table, function, userdata or thread a stable id.
    long long IdOf(lua_State* L, int idx);

    // The message handler every host->Lua call uses: keeps the error object, records the traceback.
    static int ErrorHandler(lua_State* L);

private:
    static int Searcher(lua_State* L);
    void InstallTextOnlyLoaders();

    lua_State* mL = nullptr;
    std::shared_ptr<detail::StateCore> mCore;
    std::unique_ptr<detail::ClassRegistry> mClasses;
    std::string mLastTraceback;
    int mIdTableRef = LUA_NOREF;
    int mHostRef = LUA_NOREF;
    ModuleSearcher mSearcher;
    bool mSearcherInstalled = false;
};

}  // namespace Engine::Lua
