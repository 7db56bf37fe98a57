#pragma once
// The one Lua 5.4 state: the sandboxed standard libraries, text-only chunks, globals, the `Host` root table,
// housekeeping (GC step and references released from other threads), the module searcher hook and the
// deadline of every host->script entry.
// Include "platform/lua/Lua.h" to use the templates (Call, GetGlobal, SetGlobal).
#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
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

// The main thread's host->script entries, as the deadline watchdog reads them.
struct EntryState {
    std::atomic<uint64_t> serial{0};            // odd while an outermost entry runs; each entry counts two
    std::atomic<lua_State*> running{nullptr};   // the Lua thread running script code (the call thread at rest)
    std::atomic<uint64_t> timedOut{0};          // the serial the watchdog found past its deadline
};

// Shared by the state and every reference, so references outlive the state safely.
struct StateCore {
    lua_State* L = nullptr;
    // The Lua thread outermost host->script calls run on; slot 1 of its stack holds the message handler.
    // Null until the state is ready and again once it closes.
    lua_State* call = nullptr;
    EntryState* entries = nullptr;
    std::thread::id mainThread;
    bool closed = false;
    long long nextId = 1;
    std::mutex mutex;
    std::vector<int> pending;  // registry refs released off the main thread

    void Release(int ref);
};
class Watchdog;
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
    // The path a script may open, or nothing when it lies outside the folders scripts may use.
    using FileGate = std::function<std::optional<std::string>(const std::string& path)>;
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};
    static constexpr const char* kTimedOut = "script timed out";

    // Marks a host->script entry running on thread L: the outermost one starts a deadline, nested ones share it.
    // A watchdog thread times the entry; past the limit it has an instruction-count hook installed on the
    // running Lua thread (from a signal on the main thread), which raises kTimedOut in the script.
    class ScriptEntry {
    public:
        explicit ScriptEntry(lua_State* L)
            : mEntries(From(L).mEntries), mPrevious(mEntries.running.load(std::memory_order_relaxed)),
              mOutermost(!Running(mEntries)) {
            if (mOutermost) Step(mEntries);
            mEntries.running.store(L, std::memory_order_release);
        }
        ~ScriptEntry() {
            mEntries.running.store(mPrevious, std::memory_order_release);
            if (mOutermost) Step(mEntries);
        }
        // True while an outermost entry runs (main thread).
        static bool Running(const detail::EntryState& e) { return (e.serial.load(std::memory_order_relaxed) & 1) != 0; }
        // Starts or ends the outermost entry.
        static void Step(detail::EntryState& e) {
            e.serial.store(e.serial.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        }
        ScriptEntry(const ScriptEntry&) = delete;
        ScriptEntry& operator=(const ScriptEntry&) = delete;

    private:
        detail::EntryState& mEntries;
        lua_State* mPrevious;
        bool mOutermost;
    };
    // An outermost host->script entry on the call thread, started at `serial` (even: no entry running). The
    // running thread is already the call thread (every entry restores it). Leaves that thread's stack holding
    // only the message handler.
    class CallEntry {
    public:
        [[gnu::always_inline]] CallEntry(detail::StateCore& core, uint64_t serial)
            : mCall(core.call), mSerial(core.entries->serial), mStart(serial) {
            mSerial.store(serial + 1, std::memory_order_release);
        }
        [[gnu::always_inline]] ~CallEntry() {
            if (mTop != -1) lua_settop(mCall, mTop);
            mSerial.store(mStart + 2, std::memory_order_release);  // nested entries leave it alone
        }
        // The stack holds the handler and `results` values only: they are popped as such.
        void Settled(int results) { mTop = -(results + 1); }
        CallEntry(const CallEntry&) = delete;
        CallEntry& operator=(const CallEntry&) = delete;

    private:
        lua_State* mCall;
        std::atomic<uint64_t>& mSerial;
        uint64_t mStart;
        int mTop = 1;  // lua_settop's argument on the way out
    };
    // Marks the script running thread `co` until it goes (coroutine resumes from scripts).
    class RunningThread {
    public:
        RunningThread(lua_State* L, lua_State* co) : mEntries(From(L).mEntries), mPrevious(mEntries.running.load(std::memory_order_relaxed)) {
            mEntries.running.store(co, std::memory_order_release);
        }
        ~RunningThread() { mEntries.running.store(mPrevious, std::memory_order_release); }
        RunningThread(const RunningThread&) = delete;
        RunningThread& operator=(const RunningThread&) = delete;

    private:
        detail::EntryState& mEntries;
        lua_State* mPrevious;
    };

    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // The most recently created live state, or null.
    static LuaState* Current();
    // The state owning L (any of its threads).
    static LuaState& From(lua_State* L) { return **static_cast<LuaState**>(lua_getextraspace(L)); }

    lua_State* L() const { return mL; }
    // The thread outermost host->script calls run on. Scripts running on it see the main thread instead
    // (coroutine.running, status, resume, close, yield).
    lua_State* CallThread() const { return mCall; }
    int CallThreadRef() const { return mCallRef; }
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

    // Where io.open/io.lines/loadfile/dofile may go; without a gate scripts open no file.
    void SetFileGate(FileGate gate) { mFileGate = std::move(gate); }
    const FileGate& fileGate() const { return mFileGate; }
    // How long one host->script entry may run before the script gets "script timed out"; zero: no limit.
    void SetTimeLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds timeLimit() const;
    // True from the deadline's expiry to the end of the outermost entry (script pcall cannot swallow it).
    bool TimedOut() const {
        const uint64_t serial = mEntries.serial.load(std::memory_order_relaxed);
        return (serial & 1) != 0 && mEntries.timedOut.load(std::memory_order_acquire) == serial;
    }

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
    friend class detail::Watchdog;

    lua_State* mL = nullptr;
    lua_State* mCall = nullptr;
    int mCallRef = LUA_NOREF;
    std::shared_ptr<detail::StateCore> mCore;
    std::unique_ptr<detail::ClassRegistry> mClasses;
    std::string mLastTraceback;
    int mIdTableRef = LUA_NOREF;
    int mHostRef = LUA_NOREF;
    ModuleSearcher mSearcher;
    bool mSearcherInstalled = false;
    FileGate mFileGate;
    detail::EntryState mEntries;
    std::unique_ptr<detail::Watchdog> mWatchdog;
};

}  // namespace Engine::Lua
