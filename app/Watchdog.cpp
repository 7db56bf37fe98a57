/*
 * A second thread wakes every 50 ms and checks a frame start time that the main loop publishes
 * through an atomic, so the loop never waits for a lock. The first limit exceeded is reported once
 * and ends the watching.
 */
#include "Watchdog.h"

#include <cstdio>

namespace HubApp {

namespace {
std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", s);
    return buf;
}
}  // namespace

Watchdog::Watchdog(Limits limits, std::function<void(const std::string&)> onExpire)
    : mLimits(limits), mOnExpire(std::move(onExpire)), mThread([this] { Watch(); }) {}

// The flag is set under the mutex, so the waiting thread cannot miss the wake-up, and the join
// lets it finish before the members it uses go.
Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    mThread.join();
}

void Watchdog::FrameStarted() { mFrameStart.store((Clock::now() - mStart).count()); }

void Watchdog::FrameEnded() { mFrameStart.store(-1); }

void Watchdog::Watch() {
    std::unique_lock lock(mMutex);
    while (!mWake.wait_for(lock, std::chrono::milliseconds(50), [this] { return mStop; })) {
        std::string reason;
        const Clock::rep frame = mFrameStart.load();
        // With a limit of 10 s and a grace of 2 s this holds once more than 12 s have passed since
        // construction.
        if (mLimits.seconds >= 0 && Since(mStart) > mLimits.seconds + mLimits.grace)
            reason = "the run did not stop at its limit of " + Seconds(mLimits.seconds) + " s (a frame is stuck)";
        else if (frame >= 0 && Since(mStart + Clock::duration(frame)) > mLimits.frameSeconds)
            reason = "one frame has run for more than " + Seconds(mLimits.frameSeconds) + " s";
        if (reason.empty()) continue;
        mOnExpire(reason);
        return;
    }
}

}  // namespace HubApp
