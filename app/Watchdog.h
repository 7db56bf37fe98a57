#pragma once
// Ends a limited run (--seconds, --frames) that cannot end itself: a frame still running past the --seconds limit,
// or one frame that runs too long. It watches from a thread of its own, so a stuck frame cannot stop it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace HubApp {

class Watchdog {
public:
    struct Limits {
        double seconds = -1;       // the run's limit; < 0: none
        double grace = 2;          // how long a frame may go on past that limit
        double frameSeconds = 30;  // the longest one frame may run
    };
    // onExpire runs once, on the watchdog's thread, with the reason; it is expected to end the process.
    Watchdog(Limits limits, std::function<void(const std::string& reason)> onExpire);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void FrameStarted();
    void FrameEnded();

private:
    using Clock = std::chrono::steady_clock;
    double Since(Clock::time_point t) const { return std::chrono::duration<double>(Clock::now() - t).count(); }
    void Watch();

    const Limits mLimits;
    const std::function<void(const std::string&)> mOnExpire;
    const Clock::time_point mStart = Clock::now();
    std::atomic<Clock::rep> mFrameStart{-1};  // ticks since mStart; -1 between frames
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStop = false;
    std::thread mThread;
};

}  // namespace HubApp
