#include "platform/lua/LuaWatchdog.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>

namespace Engine::Lua::detail {

namespace {
// The entries whose running thread the next signal stops (one watchdog signals at a time).
std::atomic<EntryState*> gSignalTarget{nullptr};
std::mutex gSignalMutex;

int StopSignal() { return SIGRTMIN + 4; }

void InstallHandler(void (*handler)(int)) {
    static std::once_flag once;
    std::call_once(once, [handler] {
        struct sigaction sa {};
        sa.sa_handler = handler;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(StopSignal(), &sa, nullptr);
    });
}
}  // namespace

Watchdog::Watchdog(LuaState& state, std::chrono::milliseconds limit)
    : mEntries(state.mEntries), mMainThread(pthread_self()), mLimit(limit) {
    InstallHandler(&OnSignal);
    mThread = std::thread([this] { Run(); });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    mThread.join();
}

void Watchdog::SetLimit(std::chrono::milliseconds limit) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLimit = limit;
    }
    mWake.notify_all();
}

std::chrono::milliseconds Watchdog::Limit() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLimit;
}

// Samples the entries a few times per limit: an entry seen with the same serial for the whole limit is past
// its deadline (it fires between the limit and the limit plus two sampling periods after the entry began).
void Watchdog::Run() {
    using Clock = std::chrono::steady_clock;
    uint64_t seenSerial = 0;
    Clock::time_point seenAt;
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mStop) {
        const auto period = mLimit.count() > 0 ? std::clamp(mLimit / 4, std::chrono::milliseconds(2), std::chrono::milliseconds(500))
                                               : std::chrono::milliseconds(500);
        mWake.wait_for(lock, period);
        if (mStop) break;
        const uint64_t serial = mEntries.serial.load(std::memory_order_acquire);
        if (mLimit.count() <= 0 || (serial & 1) == 0) {  // no limit, or no entry running
            seenSerial = 0;
            continue;
        }
        const auto now = Clock::now();
        if (serial != seenSerial) {
            seenSerial = serial;
            seenAt = now;
            continue;
        }
        if (now - seenAt < mLimit) continue;
        // Past the deadline: mark it, and (again each period until the entry ends) stop the running thread.
        mEntries.timedOut.store(serial, std::memory_order_release);
        std::lock_guard<std::mutex> signalLock(gSignalMutex);
        gSignalTarget.store(&mEntries, std::memory_order_release);
        pthread_kill(mMainThread, StopSignal());
        // The handler takes the target; wait for it so the next watchdog's target does not replace this one.
        for (int i = 0; i < 1000 && gSignalTarget.load(std::memory_order_acquire); ++i) std::this_thread::yield();
        gSignalTarget.store(nullptr, std::memory_order_release);
    }
}

void Watchdog::OnSignal(int) {
    EntryState* entries = gSignalTarget.exchange(nullptr, std::memory_order_acq_rel);
    if (!entries || (entries->serial.load(std::memory_order_relaxed) & 1) == 0) return;
    if (lua_State* L = entries->running.load(std::memory_order_relaxed)) lua_sethook(L, &StopHook, LUA_MASKCOUNT, 1);
}

void Watchdog::StopHook(lua_State* L, lua_Debug*) {
    lua_sethook(L, nullptr, 0, 0);
    if (LuaState::From(L).TimedOut()) luaL_error(L, "%s", LuaState::kTimedOut);
}

}  // namespace Engine::Lua::detail
