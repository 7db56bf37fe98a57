#pragma once
// The deadline of host->script entries: a thread that times the main thread's outermost entry and, past
// the limit, has the running Lua thread stopped by an instruction-count hook installed from a signal
// handler on the main thread (where lua_sethook may run at any moment). Scripts run hook-free until then.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <pthread.h>

#include "platform/lua/LuaState.h"

namespace Engine::Lua::detail {

class Watchdog {
public:
    Watchdog(LuaState& state, std::chrono::milliseconds limit);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void SetLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds Limit() const;

private:
    void Run();
    static void OnSignal(int);
    static void StopHook(lua_State* L, lua_Debug* ar);

    EntryState& mEntries;
    pthread_t mMainThread;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::chrono::milliseconds mLimit;
    bool mStop = false;
    std::thread mThread;
};

}  // namespace Engine::Lua::detail
