/*
 * Runs a real Watchdog against simulated frames and checks whether it reports a reason and which
 * limit that reason names. Watch plays the frame loop on the test thread, while the watchdog's
 * callback hands its reason over through a mutex-guarded Verdict.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "app/Watchdog.h"

namespace {

using HubApp::Watchdog;
using namespace std::chrono_literals;

// The watchdog's verdict within `wait`, with frames of `frameTime` run meanwhile (a stuck frame: never ended).
struct Verdict {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<std::string> reason;
};

std::optional<std::string> Watch(Watchdog::Limits limits, std::chrono::milliseconds frameTime, bool stuck,
                                 std::chrono::milliseconds wait) {
    // Declared before the watchdog so that it is destroyed after it: the callback holds a
    // reference to it.
    Verdict v;
    Watchdog dog(limits, [&](const std::string& reason) {
        std::lock_guard lock(v.mutex);
        v.reason = reason;
        v.cv.notify_all();
    });
    const auto end = std::chrono::steady_clock::now() + wait;
    dog.FrameStarted();
    while (std::chrono::steady_clock::now() < end) {
        std::unique_lock lock(v.mutex);
        // This wait is the frame's duration, and it releases the mutex so that the callback can
        // store a reason and end it early.
        if (v.cv.wait_for(lock, frameTime, [&] { return v.reason.has_value(); })) break;
        if (!stuck) {
            dog.FrameEnded();
            dog.FrameStarted();
        }
    }
    std::lock_guard lock(v.mutex);
    return v.reason;
}

TEST(WatchdogTest, EndsStuckRunsOnly) {
    struct Case {
        const char* name;
        Watchdog::Limits limits;
        bool stuck;
        const char* reason;  // "" for none
    } cases[] = {
        {"frame stuck past the seconds limit", {0.2, 0.1, 30}, true, "did not stop at its limit of 0.2 s"},
        {"one frame too long", {-1, 2, 0.2}, true, "one frame has run for more than 0.2 s"},
        {"short frames, no seconds limit", {-1, 2, 0.2}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At 20 ms a frame the last case runs at most about 75 frames, far past 0.2 s in total
        // though no single frame is.
        const auto reason = Watch(c.limits, 20ms, c.stuck, 1500ms);
        if (*c.reason) {
            ASSERT_TRUE(reason);
            EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
        } else {
            EXPECT_FALSE(reason) << *reason;
        }
    }
}

}  // namespace
