/*
 * Tests coroutines started on behaviours: when the different waits resume, how nested routines
 * pass on completion and exceptions, and what stops a routine early. Starting a routine runs it at
 * once up to its first wait, and frames then drive it onwards. Routines report by appending
 * numbers to a shared list, so its contents show both who ran and in what order. The lambdas used
 * as routines stay in named variables, because a coroutine reads its captures from the closure
 * object and that must outlive every suspension.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

class Host : public MonoBehaviour {};

class Flag : public Waitable {
public:
    // The test clears this by hand; a routine waiting on the object resumes in the next frame that
    // is run.
    bool waiting = true;
    bool keepWaiting() const override { return waiting; }
};

class Routines : public TestSupport::EngineFixture {
protected:
    Host* MakeHost(const char* name = "host") { return GameObject::Create(name)->AddComponent<Host>(); }
    std::vector<int> marks;
};

// Each wait kind: the frame (1-based, 0.1 s per frame) on which the routine resumes.
struct WaitCase {
    const char* name;
    std::function<Routine(std::vector<int>&)> body;
    int expectedFrame;
};

// The list is taken by reference and must outlive the routine. The wait is taken by value, so it
// lives in the coroutine's own frame while suspended.
Routine Mark(std::vector<int>& marks, auto wait) {
    co_await wait;
    marks.push_back(Time::frameCount());
}

TEST_F(Routines, EachWaitKindResumesOnTheRightFrame) {
    // At 0.1 s per frame the 0.25 s wait has seen 0.1, 0.2 and then 0.3 s, so it resumes on frame
    // 3. An expected frame of 0 stands for resuming before any frame has run.
    const WaitCase cases[] = {
        {"next frame", [](std::vector<int>& m) { return Mark(m, NextFrame{}); }, 1},
        {"0.25 scaled s", [](std::vector<int>& m) { return Mark(m, WaitForSeconds{0.25f}); }, 3},
        {"end of frame", [](std::vector<int>& m) { return Mark(m, WaitForEndOfFrame{}); }, 0},
        {"fixed update", [](std::vector<int>& m) { return Mark(m, WaitForFixedUpdate{}); }, 1},
        {"until frame 4", [](std::vector<int>& m) { return Mark(m, WaitUntil([] { return Time::frameCount() >= 4; })); }, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a fresh world so that the frame count begins at zero again for every case.
        Restart();
        marks.clear();
        Host* h = MakeHost();
        h->StartCoroutine(c.body(marks));
        EXPECT_TRUE(marks.empty());
        if (c.expectedFrame == 0) {
            world->Routines().RunEndOfFrame();  // between frames: the pending end-of-frame
        }
        // Stops at the first mark and gives up after six frames, so a wait that does not end fails
        // the test instead of hanging it.
        for (int f = 1; f <= 6 && marks.empty(); ++f) RunFrames(1, 0.1);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0], c.expectedFrame);
    }
}

TEST_F(Routines, ScaledSecondsFollowTimeScaleRealSecondsDoNot) {
    Host* h = MakeHost();
    Time::SetTimeScale(0.5f);
    // At half speed a frame adds 0.05 s of scaled time, so 0.27 s is passed on frame 6 with 0.30
    // s. The real-time wait passes it on frame 3.
    h->StartCoroutine(Mark(marks, WaitForSeconds{0.27f}));
    h->StartCoroutine(Mark(marks, WaitForSecondsRealtime{0.27f}));
    RunFrames(3, 0.1);
    EXPECT_EQ(marks, (std::vector<int>{3}));  // realtime only
    RunFrames(3, 0.1);
    EXPECT_EQ(marks, (std::vector<int>{3, 6}));
}

TEST_F(Routines, WaitableAndNestedRoutine) {
    Host* h = MakeHost();
    Flag flag;
    auto child = [&]() -> Routine {
        co_await flag;
        marks.push_back(1);
    };
    auto parent = [&]() -> Routine {
        co_await child();
        marks.push_back(2);
    };
    h->StartCoroutine(parent());
    RunFrames(3);
    EXPECT_TRUE(marks.empty());
    // The child and its waiting parent both finish in the single frame that follows.
    flag.waiting = false;
    RunFrames(1);
    EXPECT_EQ(marks, (std::vector<int>{1, 2}));  // parent continues as soon as the child ends
    EXPECT_EQ(h->RunningRoutineCount(), 0u);
}

TEST_F(Routines, NestedExceptionPropagatesAndCanBeCaught) {
    Host* h = MakeHost();
    auto child = []() -> Routine {
        // Suspends first, so the exception is thrown when the scheduler resumes the child and
        // still has to find its way to the parent.
        co_await NextFrame{};
        throw std::runtime_error("child failed");
    };
    auto parent = [&]() -> Routine {
        try {
            co_await child();
        } catch (const std::exception& e) {
            // Marks 7 if the original message arrived intact and -1 if something else was caught.
            marks.push_back(std::string(e.what()) == "child failed" ? 7 : -1);
        }
    };
    LogCapture cap;
    h->StartCoroutine(parent());
    RunFrames(2);
    EXPECT_EQ(marks, (std::vector<int>{7}));
    // An exception caught by the parent counts as handled and is not logged.
    EXPECT_EQ(cap.Count(LogType::Exception), 0u);
}

TEST_F(Routines, StopOnDeactivateAndDestroyButNotOnDisable) {
    Host* a = MakeHost("a");
    Host* b = MakeHost("b");
    Host* c = MakeHost("c");
    // The loop has no exit, so it ends only when it is stopped from outside. The id is a parameter
    // and is copied into the coroutine's frame.
    auto loop = [&](int id) -> Routine {
        for (;;) {
            co_await NextFrame{};
            marks.push_back(id);
        }
    };
    a->StartCoroutine(loop(1));
    b->StartCoroutine(loop(2));
    c->StartCoroutine(loop(3));
    a->SetEnabled(false);       // keeps running
    b->gameObject()->SetActive(false);  // stops
    Object::DestroyImmediate(c->gameObject());  // stops
    RunFrames(2);
    // Two frames give two marks, both from a: disabling the behaviour does not stop its routine,
    // while deactivating or destroying the object does.
    EXPECT_EQ(marks, (std::vector<int>{1, 1}));
    b->gameObject()->SetActive(true);  // a stopped routine does not come back
    RunFrames(1);
    EXPECT_EQ(marks, (std::vector<int>{1, 1, 1}));
}

TEST_F(Routines, ExceptionEndsOnlyThatRoutine) {
    Host* h = MakeHost();
    auto bad = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("bad routine");
    };
    auto good = [&]() -> Routine {
        for (int i = 0; i < 3; ++i) {
            co_await NextFrame{};
            marks.push_back(i);
        }
    };
    LogCapture cap;
    h->StartCoroutine(bad());
    h->StartCoroutine(good());
    // Three frames produce the marks, and the fourth lets the good routine run past its loop and
    // finish.
    RunFrames(4);
    EXPECT_TRUE(cap.Contains("bad routine", LogType::Exception));
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 2}));
}

TEST_F(Routines, StartOnInactiveObjectLogsAndReturnsEmpty) {
    Host* h = MakeHost();
    h->gameObject()->SetActive(false);
    LogCapture cap;
    Coroutine c = h->StartCoroutine(Mark(marks, NextFrame{}));
    // Failure is reported through an error message and an empty handle, not through an exception.
    EXPECT_FALSE(c.IsValid());
    EXPECT_EQ(cap.Count(LogType::Error), 1u);
}

TEST_F(Routines, StopCoroutineAndSynchronousFinish) {
    Host* h = MakeHost();
    auto sync = [&]() -> Routine {
        marks.push_back(1);
        co_return;
    };
    Coroutine done = h->StartCoroutine(sync());
    // The body has no wait, so it finishes inside StartCoroutine and the returned handle is
    // already done.
    EXPECT_TRUE(done.IsDone());
    Coroutine c = h->StartCoroutine(Mark(marks, WaitForSeconds{1}));
    h->StopCoroutine(c);
    RunFrames(100);
    EXPECT_EQ(marks, (std::vector<int>{1}));
    // A stopped routine also counts as done, so this state alone does not tell that its body ran
    // to the end.
    EXPECT_TRUE(c.IsDone());
}

TEST_F(Routines, RoutineDestroyingItsOwnObjectIsSafe) {
    Host* h = MakeHost();
    // The host comes in as a parameter, so the pointer is held in the coroutine's own frame.
    auto suicide = [&](Host* self) -> Routine {
        co_await NextFrame{};
        Object::DestroyImmediate(self->gameObject());
        marks.push_back(1);  // the frame is still valid until it suspends
        co_await NextFrame{};
        marks.push_back(2);
    };
    h->StartCoroutine(suicide(h));
    RunFrames(3);
    // The second wait is where the routine ends for good, because its owner is gone by then; the
    // last mark is not reached.
    EXPECT_EQ(marks, (std::vector<int>{1}));
    EXPECT_EQ(world->Routines().ActiveCount(), 0u);
}

}  // namespace
