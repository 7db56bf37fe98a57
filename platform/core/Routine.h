#pragma once
// Routines: C++20 coroutines owned by a component and resumed by the frame loop.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace Engine {

// Anything a routine (or a script) can wait on: keepWaiting stays true until the work has ended.
class Waitable {
public:
    virtual ~Waitable() = default;
    virtual bool keepWaiting() const = 0;
};

struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};
struct WaitForSeconds { float seconds; };
struct WaitForSecondsRealtime { float seconds; };

class WaitUntil : public Waitable {
public:
    explicit WaitUntil(std::function<bool()> pred) : mPred(std::move(pred)) {}
    bool keepWaiting() const override { return !mPred(); }
private:
    std::function<bool()> mPred;
};

class WaitWhile : public Waitable {
public:
    explicit WaitWhile(std::function<bool()> pred) : mPred(std::move(pred)) {}
    bool keepWaiting() const override { return mPred(); }
private:
    std::function<bool()> mPred;
};

enum class WaitKind { None, NextFrame, Seconds, RealSeconds, EndOfFrame, FixedUpdate, Waitable, Routine };

struct RoutineState;
class Routine;

// Handle to a started routine (what StartCoroutine returns).
class Coroutine {
public:
    Coroutine() = default;
    explicit Coroutine(std::shared_ptr<RoutineState> s) : mState(std::move(s)) {}
    bool IsValid() const { return mState != nullptr; }
    bool IsRunning() const;
    bool IsDone() const { return !IsRunning(); }
    explicit operator bool() const { return IsValid(); }
    const std::shared_ptr<RoutineState>& State() const { return mState; }
    bool operator==(const Coroutine& o) const { return mState == o.mState; }

private:
    std::shared_ptr<RoutineState> mState;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct WaitAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };

    struct ChildAwaiter {
        promise_type* parent;
        std::shared_ptr<RoutineState> child;
        bool await_ready() const noexcept;
        bool await_suspend(std::coroutine_handle<>) noexcept;
        void await_resume() const;
    };

    struct promise_type {
        RoutineState* state = nullptr;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        WaitAwaiter await_transform(NextFrame);
        WaitAwaiter await_transform(WaitForEndOfFrame);
        WaitAwaiter await_transform(WaitForFixedUpdate);
        WaitAwaiter await_transform(WaitForSeconds w);
        WaitAwaiter await_transform(WaitForSecondsRealtime w);
        // Waits on a waitable the caller keeps alive.
        WaitAwaiter await_transform(const Waitable& w);
        // Waits on a shared waitable (kept alive by the routine).
        WaitAwaiter await_transform(std::shared_ptr<Waitable> w);
        template <class W, class = std::enable_if_t<std::is_base_of_v<Waitable, W> && !std::is_lvalue_reference_v<W>>>
        WaitAwaiter await_transform(W&& w) {
            return await_transform(std::shared_ptr<Waitable>(std::make_shared<std::decay_t<W>>(std::move(w))));
        }
        template <class W, class = std::enable_if_t<std::is_base_of_v<Waitable, W>>>
        WaitAwaiter await_transform(std::shared_ptr<W> w) {
            return await_transform(std::shared_ptr<Waitable>(std::move(w)));
        }
        // A nested routine starts at once; the caller resumes when it ends (its exception propagates).
        ChildAwaiter await_transform(Routine child);
        // Waits for a routine started elsewhere.
        ChildAwaiter await_transform(const Coroutine& other);
    };

    Routine() = default;
    explicit Routine(Handle h) : mHandle(h) {}
    Routine(Routine&& o) noexcept : mHandle(std::exchange(o.mHandle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { Reset(); mHandle = std::exchange(o.mHandle, {}); }
        return *this;
    }
    ~Routine() { Reset(); }
    Handle Release() { return std::exchange(mHandle, {}); }
    bool IsValid() const { return static_cast<bool>(mHandle); }

private:
    void Reset() { if (mHandle) mHandle.destroy(); mHandle = {}; }
    Handle mHandle;
};

struct RoutineState {
    Routine::Handle handle;
    std::shared_ptr<ObjectLife> owner;  // null: not owned by a component
    WaitKind kind = WaitKind::None;
    double until = 0;
    long long frame = 0;
    const Waitable* waitable = nullptr;
    std::shared_ptr<Waitable> keptWaitable;
    std::shared_ptr<RoutineState> child;
    RoutineState* parent = nullptr;  // a routine waiting on this one
    bool running = false;
    bool stopped = false;
    bool done = false;
    std::exception_ptr error;

    bool Finished() const { return done || stopped; }
};

// Runs every routine of a world; phases are driven by the frame.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs `r` at once up to its first wait. `owner` may be null.
    std::shared_ptr<RoutineState> Start(Routine r, const Object* owner);
    void Stop(const std::shared_ptr<RoutineState>& s);
    void StopAll();

    void RunRoutinePhase();
    void RunEndOfFrame();
    void RunFixedUpdate();
    size_t ActiveCount() const { return mActive.size(); }

    // Time values read when a wait starts and when it is checked.
    struct Clocks { double time = 0, realtime = 0; long long frame = 0; };
    void SetClocks(const Clocks& c) { mClocks = c; }
    const Clocks& GetClocks() const { return mClocks; }

    static RoutineScheduler* Current();

private:
    friend struct Routine::promise_type;
    friend struct Routine::ChildAwaiter;
    void Step(RoutineState* s);
    void Complete(RoutineState* s);
    void Sweep();
    template <class Pred>
    void ResumeWhere(Pred ready);

    std::vector<std::shared_ptr<RoutineState>> mActive;
    Clocks mClocks;
    bool mSweepNeeded = false;
};

}  // namespace Engine
