/*
 * Runs coroutine tasks against engine frames and the thread pool, and checks results, errors,
 * order and the thread they resume on. A task's body runs at once up to its first real wait; after
 * that RunFrames resumes what waits on the main thread, so tests start a task, tick frames, then
 * look at it. IsCompleted or IsFaulted is asserted before GetResult, because a task that is still
 * pending has no result to read. Many coroutine lambdas capture locals by reference, so closure
 * and locals must live until their task ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/async/AsyncSemaphore.h"
#include "platform/async/Task.h"
#include "platform/async/ThreadPool.h"
#include "platform/core/World.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

class Tasks : public TestSupport::EngineFixture {
protected:
    // Waits for the shared pool before the engine goes down, so a job still running cannot reach
    // into a world that is being torn down.
    void TearDown() override {
        ThreadPool::Default().WaitIdle();
        EngineFixture::TearDown();
    }
};

Task<int> AddLater(int a, int b) {
    co_await Yield();
    co_return a + b;
}

// The co_await makes this a coroutine, so the throw is stored in the task instead of leaving the
// call.
Task<int> Fails() {
    co_await Yield();
    throw std::runtime_error("task failed");
}

TEST_F(Tasks, ValueAndExceptionPropagate) {
    Task<int> t = AddLater(2, 3);
    EXPECT_FALSE(t.IsCompleted());
    RunFrames(1);
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.GetResult(), 5);

    auto outer = []() -> Task<std::string> {
        try {
            co_await Fails();
        } catch (const std::exception& e) {
            co_return std::string("caught ") + e.what();
        }
        co_return "no";
    };
    Task<std::string> o = outer();
    // Room for Fails to resume and throw, and for outer to resume and catch it.
    RunFrames(2);
    ASSERT_TRUE(o.IsCompleted());
    EXPECT_EQ(o.GetResult(), "caught task failed");
}

TEST_F(Tasks, ContinuationReturnsToMainThreadAfterPoolHop) {
    // Both ids start as the id of no thread, so afterThread can equal the main thread's id only if
    // the last part of the body ran there.
    std::thread::id poolThread, afterThread;
    auto work = [&]() -> Task<int> {
        co_await SwitchToThreadPool();
        poolThread = std::this_thread::get_id();
        int v = 40 + 2;
        co_await SwitchToMainThread();
        afterThread = std::this_thread::get_id();
        co_return v;
    };
    Task<int> t = work();
    // The pool thread runs in real time: tick until it has handed the task back (5 s at most).
    for (int i = 0; i < 5000 && !t.IsCompleted(); ++i) {
        RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.GetResult(), 42);
    EXPECT_NE(poolThread, std::this_thread::get_id());
    EXPECT_EQ(afterThread, std::this_thread::get_id());
}

TEST_F(Tasks, AwaitingATaskCompletedOffMainResumesOnMain) {
    TaskCompletionSource<int> tcs;
    std::thread::id resumedOn;
    auto waiter = [&]() -> Task<int> {
        int v = co_await tcs.task();
        resumedOn = std::this_thread::get_id();
        co_return v * 2;
    };
    Task<int> t = waiter();
    // The join makes sure the result is set before the next check, which therefore tests queueing
    // and not a race.
    std::thread([&] { tcs.TrySetResult(21); }).join();
    EXPECT_FALSE(t.IsCompleted());  // the continuation waits for the main queue
    RunFrames(1);
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.GetResult(), 42);
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
    // A source takes one result; a second attempt returns false.
    EXPECT_FALSE(tcs.TrySetResult(1));
}

TEST_F(Tasks, WhenAllGathersInOrderAndRethrowsFirstFailure) {
    std::vector<Task<int>> ts;
    // Gives 0+0, 1+1, 2+2 and 3+3; all four resume in the same frame, so one tick is enough.
    for (int i = 0; i < 4; ++i) ts.push_back(AddLater(i, i));
    Task<std::vector<int>> all = WhenAll(std::move(ts));
    RunFrames(1);
    ASSERT_TRUE(all.IsCompleted());
    EXPECT_EQ(all.GetResult(), (std::vector<int>{0, 2, 4, 6}));

    std::vector<Task<int>> mixed;
    mixed.push_back(AddLater(1, 1));
    mixed.push_back(Fails());
    // One failure faults the whole gather, even though the first task produced 2.
    Task<std::vector<int>> bad = WhenAll(std::move(mixed));
    RunFrames(1);
    ASSERT_TRUE(bad.IsFaulted());
    EXPECT_THROW(bad.GetResult(), std::runtime_error);
}

TEST_F(Tasks, ForgetLogsUnobservedException) {
    LogCapture cap;
    // Still pending here: the exception appears during the next frame, with no caller left to
    // receive it.
    Fails().Forget();
    RunFrames(1);
    EXPECT_TRUE(cap.Contains("task failed", LogType::Exception));

    cap.Clear();
    Task<int> done = Task<int>::FromException(std::make_exception_ptr(std::runtime_error("late forget")));
    done.Forget();  // already failed: logged at once
    EXPECT_TRUE(cap.Contains("late forget", LogType::Exception));
}

TEST_F(Tasks, DelayAndWaitUntilUseFrameTime) {
    bool flag = false;
    auto delayed = [&]() -> Task<int> {
        co_await Delay(0.5);
        int at = Time::frameCount();
        co_await WaitUntilAsync([&] { return flag; });
        co_return at;
    };
    // With 0.1 s frames the delay ends in frame 5 and stores 5. The flag is still false, so the
    // task waits until frame 7; a result of 5 shows that the two waits ended separately.
    Task<int> t = delayed();
    RunFrames(4, 0.1);
    EXPECT_FALSE(t.IsCompleted());
    RunFrames(2, 0.1);  // 0.5 s reached at frame 5
    EXPECT_FALSE(t.IsCompleted());
    flag = true;
    RunFrames(1, 0.1);
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.GetResult(), 5);
}

TEST_F(Tasks, AwaitRoutineAndWaitable) {
    struct H : MonoBehaviour {};
    H* h = GameObject::Create("h")->AddComponent<H>();
    auto r = []() -> Routine { co_await WaitForSeconds{0.25f}; };
    Coroutine c = h->StartCoroutine(r());
    WaitUntil ready([] { return Time::frameCount() >= 6; });
    // The lambda must outlive its coroutine (the frame refers to its captures).
    auto body = [&]() -> Task<int> {
        co_await c;
        int a = Time::frameCount();
        // The cast makes the await go through the Waitable base. The object lives in the test
        // body, so it outlasts the wait.
        co_await static_cast<const Waitable&>(ready);
        co_return a * 100 + Time::frameCount();
    };
    Task<int> t = body();
    RunFrames(8, 0.1);
    ASSERT_TRUE(t.IsCompleted());
    // 0.25 s is passed in frame 3 (0.3 s) and the predicate holds from frame 6: 3 * 100 + 6.
    EXPECT_EQ(t.GetResult(), 306);
}

TEST_F(Tasks, SemaphoreServesWaitersInFifoOrder) {
    AsyncSemaphore sem(1);
    std::vector<int> order;
    auto user = [&](int id) -> Task<void> {
        co_await sem.WaitAsync();
        order.push_back(id);
        co_await Yield();
        sem.Release();
    };
    std::vector<Task<void>> ts;
    // User 0 takes the single slot at once and the other three queue. Each holder keeps the slot
    // across one Yield, so the queue moves on as frames run.
    for (int i = 0; i < 4; ++i) ts.push_back(user(i));
    EXPECT_EQ(order, (std::vector<int>{0}));
    EXPECT_EQ(sem.WaiterCount(), 3u);
    RunFrames(5);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    // Four waits and four releases leave the count where it began.
    EXPECT_EQ(sem.CurrentCount(), 1);
}

TEST(ThreadPoolTest, RunsEveryJob) {
    ThreadPool pool(4);
    std::atomic<int> n{0};
    for (int i = 0; i < 1000; ++i) pool.Post([&n] { n.fetch_add(1); });
    // The jobs refer to n, which is destroyed before the pool because it is declared after it;
    // they must be finished before the scope ends.
    pool.WaitIdle();
    EXPECT_EQ(n.load(), 1000);
}

}  // namespace

namespace {

TEST_F(Tasks, ConsecutiveWaitsWithCapturingPredicates) {
    int stage = 0;
    std::string text = "captured by value";
    auto body = [&]() -> Task<int> {
        // Named closures (see PollAwaiter): each predicate owns a copy of the text.
        auto first = [&stage, text] { return stage >= 1 && !text.empty(); };
        co_await WaitUntilAsync(first);
        auto second = [&stage, text] { return stage >= 2 && !text.empty(); };
        co_await WaitUntilAsync(second);
        co_await Delay(0.1);
        co_return stage;
    };
    Task<int> t = body();
    // With stage 0 the first predicate fails. Stage 1 lets the body reach the second wait, and
    // stage 2 lets it reach the delay, which the last ten frames have to cover.
    RunFrames(2);
    stage = 1;
    RunFrames(2);
    stage = 2;
    RunFrames(10);
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.GetResult(), 2);
}

}  // namespace
