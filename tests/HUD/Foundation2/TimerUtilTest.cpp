/*
 * Drives TimerUtil through simulated frames and checks when its callbacks run, how ids behave and
 * what ends a timer. The fixture puts one TimerUtil on a game object, and Advance moves the game
 * on in steps of 0.25 s. Callbacks can only run in a frame, so the checks sit on either side of a
 * due time and not exactly on it. A timer is known by the id the caller gives, and its entry stays
 * after the last call until it is cleared or replaced.
 */
#include <stdexcept>

#include "HUD/Common/Utils/TimerUtil.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "support/EngineFixture.h"

namespace {

using Tarvik::TimerUtil;

class TimerUtilTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        timer = Engine::GameObject::Create("Timer")->AddComponent<TimerUtil>();
    }
    // Advances game time in steps of 0.25 s.
    void Advance(double seconds) { RunFrames(static_cast<int>(seconds / 0.25 + 0.5), 0.25); }
    // Not owned: the component belongs to its game object and is gone once either is destroyed.
    TimerUtil* timer = nullptr;
};

TEST_F(TimerUtilTest, TimeoutFiresOnceAfterDelay) {
    int calls = 0;
    EXPECT_EQ(timer->Timeout(1.0f, 7, [&] { ++calls; }), 7);
    Advance(0.75);
    EXPECT_EQ(calls, 0);
    Advance(0.5);
    EXPECT_EQ(calls, 1);
    Advance(5);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(timer->HasTimer(7));  // entries stay after firing
    timer->Clear(7);
    EXPECT_FALSE(timer->HasTimer(7));
}

TEST_F(TimerUtilTest, SameIdReplacesEarlierTimer) {
    int first = 0, second = 0;
    timer->Timeout(1.0f, 3, [&] { ++first; });
    timer->Timeout(2.0f, 3, [&] { ++second; });
    Advance(3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(timer->TimerCount(), 1u);
}

TEST_F(TimerUtilTest, IntervalFirstCallAfterDelayPlusInterval) {
    int calls = 0;
    timer->Interval(0.0f, 1.0f, 5, [&] { ++calls; });
    // With no delay the first call still waits for one interval. The steps reach 0.75, 1.25, 2.25
    // and 3.25 s, and the calls number 0, 1, 2 and 3.
    struct Step {
        double advance;
        int calls;
    } steps[] = {{0.75, 0}, {0.5, 1}, {1.0, 2}, {1.0, 3}};
    for (const Step& s : steps) {
        Advance(s.advance);
        EXPECT_EQ(calls, s.calls) << Engine::Time::time();
    }
    timer->Clear(5);
    Advance(3);
    EXPECT_EQ(calls, 3);

    int delayed = 0;
    timer->Interval(2.0f, 1.0f, 6, [&] { ++delayed; });
    Advance(2.75);
    EXPECT_EQ(delayed, 0);
    Advance(0.5);
    EXPECT_EQ(delayed, 1);
}

TEST_F(TimerUtilTest, UsesScaledTime) {
    Engine::Time::SetTimeScale(0.5f);
    int calls = 0;
    timer->Timeout(1.0f, 1, [&] { ++calls; });
    // At half speed 1.5 s of frames are only 0.75 s of game time; the next second brings it to
    // 1.25 s, past the due time.
    Advance(1.5);
    EXPECT_EQ(calls, 0);
    Advance(1.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerUtilTest, InactiveObjectSchedulesNothing) {
    timer->gameObject()->SetActive(false);
    int calls = 0;
    // A refused timer returns -1 in place of its id. It is dropped, not postponed: activating the
    // object later does not start it.
    EXPECT_EQ(timer->Timeout(0.5f, 9, [&] { ++calls; }), -1);
    EXPECT_EQ(timer->Interval(0.5f, 0.5f, 9, [&] { ++calls; }), -1);
    EXPECT_EQ(timer->InvokeCheck(9), -1);
    timer->gameObject()->SetActive(true);
    Advance(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(timer->TimerCount(), 0u);
}

TEST_F(TimerUtilTest, ThrowingCallbackEndsOnlyItsTimer) {
    Engine::LogCapture capture;
    int bad = 0, good = 0;
    timer->Interval(0.0f, 0.5f, 1, [&] {
        ++bad;
        throw std::runtime_error("script error");
    });
    timer->Interval(0.0f, 0.5f, 2, [&] { ++good; });
    Advance(2.25);  // calls at 0.75, 1.25, 1.75, 2.25 (the zero delay takes one frame)
    // The exception ends timer 1 after its first call, while timer 2 completes its four.
    EXPECT_EQ(bad, 1);
    EXPECT_EQ(good, 4);
    EXPECT_TRUE(capture.Contains("script error", Engine::LogType::Exception));
    EXPECT_TRUE(timer->HasTimer(1));  // stays until cleared
}

TEST_F(TimerUtilTest, DestroyStopsEveryTimer) {
    int calls = 0;
    timer->Timeout(1.0f, 1, [&] { ++calls; });
    timer->Interval(0.0f, 0.5f, 2, [&] { ++calls; });
    EXPECT_EQ(TimerUtil::Instance(), timer);
    // Destroying the component alone is enough; its game object stays. The pointer must not be
    // dereferenced after this.
    Engine::Object::Destroy(timer);
    Advance(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(TimerUtil::Instance(), nullptr);
}

TEST_F(TimerUtilTest, CallbackMayClearOrReplaceItself) {
    int calls = 0;
    // The entry is removed while its own callback is still running, so the timer has to cope with
    // losing it in mid-call.
    timer->Interval(0.0f, 0.5f, 4, [&] {
        ++calls;
        timer->Clear(4);
    });
    Advance(2);
    EXPECT_EQ(calls, 1);
    int replaced = 0;
    // The callback schedules a new timer under the id it is running for. The new one must survive
    // the end of the old one, and 2 s leave time for both delays.
    timer->Timeout(0.5f, 8, [&] { timer->Timeout(0.5f, 8, [&] { ++replaced; }); });
    Advance(2);
    EXPECT_EQ(replaced, 1);
}

}  // namespace
