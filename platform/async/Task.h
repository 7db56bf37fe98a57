#pragma once
// Task<T>: an eager, awaitable task whose continuations run on the main thread.
#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/Routine.h"

namespace Engine {

template <class T = void> class Task;

namespace detail {

// Resumes a continuation on the main thread: inline when already there, else through the main queue.
void ResumeOnMain(std::coroutine_handle<> h);
void PostToMain(std::function<void()> fn);
void PostToPool(std::function<void()> fn);

struct TaskStateBase {
    std::mutex mutex;
    bool done = false;
    bool forgotten = false;
    bool observed = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
    std::vector<std::function<void()>> callbacks;

    // Called once, after the result or error is stored.
    void Complete() {
        std::vector<std::coroutine_handle<>> w;
        std::vector<std::function<void()>> cb;
        bool logForgotten;
        {
            std::lock_guard lock(mutex);
            done = true;
            w.swap(waiters);
            cb.swap(callbacks);
            logForgotten = forgotten && error && !observed;
        }
        if (logForgotten) Debug::LogException(error);
        for (auto h : w) ResumeOnMain(h);
        for (auto& fn : cb) {
            if (Debug::IsMainThread()) fn();
            else PostToMain(std::move(fn));
        }
    }
    // False when already done (the caller continues at once).
    bool AddWaiter(std::coroutine_handle<> h) {
        std::lock_guard lock(mutex);
        if (done) return false;
        waiters.push_back(h);
        return true;
    }
    void Forget() {
        bool log;
        {
            std::lock_guard lock(mutex);
            forgotten = true;
            log = done && error && !observed;
            if (log) observed = true;
        }
        if (log) Debug::LogException(error);
    }
    bool IsDone() {
        std::lock_guard lock(mutex);
        return done;
    }
};

template <class T>
struct TaskState : TaskStateBase {
    std::optional<T> value;
    T Result() {
        observed = true;
        if (error) std::rethrow_exception(error);
        if constexpr (std::is_copy_constructible_v<T>) return *value;
        else return std::move(*value);
    }
};

template <>
struct TaskState<void> : TaskStateBase {
    void Result() {
        observed = true;
        if (error) std::rethrow_exception(error);
    }
};

template <class T>
struct TaskAwaiter {
    std::shared_ptr<TaskState<T>> state;
    bool await_ready() const { return state->IsDone(); }
    bool await_suspend(std::coroutine_handle<> h) { return state->AddWaiter(h); }
    T await_resume() { return state->Result(); }
};

template <class T, class Derived>
struct PromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    std::suspend_never initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        std::shared_ptr<TaskState<T>> state;
        bool await_ready() noexcept {
            state->Complete();
            return true;  // the frame ends here
        }
        void await_suspend(std::coroutine_handle<>) noexcept {}
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {state}; }
    void unhandled_exception() noexcept { state->error = std::current_exception(); }
};

}  // namespace detail

namespace detail {
// What every task offers, whatever its result type.
template <class T>
class TaskBase {
public:
    TaskBase() = default;
    explicit TaskBase(std::shared_ptr<TaskState<T>> s) : mState(std::move(s)) {}

    bool IsValid() const { return mState != nullptr; }
    bool IsCompleted() const { return mState && mState->IsDone(); }
    bool IsFaulted() const { return IsCompleted() && mState->error != nullptr; }
    // The result of a completed task (rethrows its exception).
    T GetResult() const {
        if (!IsCompleted()) throw std::logic_error("task not completed");
        return mState->Result();
    }
    std::exception_ptr Exception() const { return mState ? mState->error : nullptr; }
    // Drops the task; an exception it ends with is logged.
    void Forget() const { if (mState) mState->Forget(); }
    // Calls fn on the main thread once the task has ended (at once if it has).
    void OnCompleted(std::function<void()> fn) const {
        {
            std::lock_guard lock(mState->mutex);
            if (!mState->done) {
                mState->callbacks.push_back(std::move(fn));
                return;
            }
        }
        fn();
    }
    TaskAwaiter<T> operator co_await() const { return {mState}; }
    const std::shared_ptr<TaskState<T>>& State() const { return mState; }

protected:
    static std::shared_ptr<TaskState<T>> Done() {
        auto s = std::make_shared<TaskState<T>>();
        s->done = true;
        return s;
    }
    std::shared_ptr<TaskState<T>> mState;
};
}  // namespace detail

template <class T>
class Task : public detail::TaskBase<T> {
public:
    struct promise_type : detail::PromiseBase<T, promise_type> {
        Task get_return_object() { return Task(this->state); }
        template <class U>
        void return_value(U&& v) { this->state->value.emplace(std::forward<U>(v)); }
    };

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> s) : detail::TaskBase<T>(std::move(s)) {}

    static Task FromResult(T v) {
        auto s = Task::Done();
        s->value.emplace(std::move(v));
        return Task(s);
    }
    static Task FromException(std::exception_ptr e) {
        auto s = Task::Done();
        s->error = e;
        return Task(s);
    }
};

template <>
class Task<void> : public detail::TaskBase<void> {
public:
    struct promise_type : detail::PromiseBase<void, promise_type> {
        Task get_return_object() { return Task(this->state); }
        void return_void() {}
    };

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<void>> s) : detail::TaskBase<void>(std::move(s)) {}

    static Task CompletedTask() { return Task(Done()); }
    static Task FromException(std::exception_ptr e) {
        auto s = Done();
        s->error = e;
        return Task(s);
    }
};

// A task completed by hand (from callbacks or other threads).
template <class T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource() : mState(std::make_shared<detail::TaskState<T>>()) {}
    Task<T> task() const { return Task<T>(mState); }
    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    bool TrySetResult(U v) {
        if (!Claim()) return false;
        mState->value.emplace(std::move(v));
        mState->Complete();
        return true;
    }
    template <class U = T, class = std::enable_if_t<std::is_void_v<U>>>
    bool TrySetResult() {
        if (!Claim()) return false;
        mState->Complete();
        return true;
    }
    bool TrySetException(std::exception_ptr e) {
        if (!Claim()) return false;
        mState->error = e;
        mState->Complete();
        return true;
    }

private:
    bool Claim() {
        bool expected = false;
        return mClaimed->compare_exchange_strong(expected, true);
    }
    std::shared_ptr<detail::TaskState<T>> mState;
    std::shared_ptr<std::atomic<bool>> mClaimed = std::make_shared<std::atomic<bool>>(false);
};

// ---- awaitables for tasks ------------------------------------------------------------------------

struct SwitchToThreadPoolAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::PostToPool([h] { h.resume(); }); }
    void await_resume() const noexcept {}
};
inline SwitchToThreadPoolAwaiter SwitchToThreadPool() { return {}; }

struct SwitchToMainThreadAwaiter {
    bool await_ready() const noexcept { return Debug::IsMainThread(); }
    void await_suspend(std::coroutine_handle<> h) const { detail::PostToMain([h] { h.resume(); }); }
    void await_resume() const noexcept {}
};
inline SwitchToMainThreadAwaiter SwitchToMainThread() { return {}; }

// Resumes in the next frame.
struct YieldAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
inline YieldAwaiter Yield() { return {}; }

// Resumes once pred() holds, checked once per frame on the main thread.
// g++ 12 destroys a closure temporary that captures non-trivial values twice when it is built inside a co_await
// operand: name such a closure first (auto ready = [s] {...}; co_await WaitUntilAsync(ready);).
struct PollAwaiter {
    std::function<bool()> pred;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
};
inline PollAwaiter WaitUntilAsync(std::function<bool()> pred) { return {std::move(pred)}; }
// Scaled seconds (or real seconds with ignoreTimeScale).
PollAwaiter Delay(double seconds, bool ignoreTimeScale = false);

// A waitable: resumes when keepWaiting turns false. The waitable must outlive the wait.
inline PollAwaiter operator co_await(const Waitable& w) {
    const Waitable* p = &w;
    return {[p] { return !p->keepWaiting(); }};
}
inline PollAwaiter operator co_await(std::shared_ptr<Waitable> w) {
    return {[w] { return !w->keepWaiting(); }};
}
// A routine started elsewhere: resumes when it has ended.
inline PollAwaiter operator co_await(const Coroutine& c) {
    Coroutine copy = c;
    return {[copy] { return copy.IsDone(); }};
}

// ---- combinators ---------------------------------------------------------------------------------

template <class T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
    std::vector<T> out;
    out.reserve(tasks.size());
    std::exception_ptr first;
    for (auto& t : tasks) {
        try {
            out.push_back(co_await t);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
    co_return out;
}

Task<void> WhenAll(std::vector<Task<void>> tasks);

// Whether the frame steps the task library relies on (main-thread queue, next-frame work, pollers) run: they
// belong to the frame of the live world, so they run whenever there is one.
bool TaskFrameHooksInstalled();

// Wraps a task as a waitable for routines and scripts.
template <class T>
class TaskWaitable : public Waitable {
public:
    explicit TaskWaitable(Task<T> t) : mTask(std::move(t)) {}
    bool keepWaiting() const override { return !mTask.IsCompleted(); }
    const Task<T>& task() const { return mTask; }
private:
    Task<T> mTask;
};

}  // namespace Engine
