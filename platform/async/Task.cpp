/*
 * Connects suspended coroutines and task callbacks to the current world's frame loop and to the
 * default thread pool. Calls from other threads pass through the world's main queue first, so
 * frame work and pollers are registered on the main thread. Without a current world that work is
 * dropped and its coroutine stays suspended.
 */
#include "platform/async/Task.h"

#include "platform/async/ThreadPool.h"
#include "platform/core/World.h"

namespace Engine {
namespace detail {

void PostToMain(std::function<void()> fn) {
    World* w = World::Current();
    if (!w) return;  // no frame loop: the continuation is dropped with its world
    w->Post(std::move(fn));
}

void ResumeOnMain(std::coroutine_handle<> h) {
    if (Debug::IsMainThread()) h.resume();
    else PostToMain([h] { h.resume(); });
}

void PostToPool(std::function<void()> fn) { ThreadPool::Default().Post(std::move(fn)); }

}  // namespace detail

namespace {
void OnMainNextFrame(std::function<void()> fn) {
    if (Debug::IsMainThread()) {
        if (World* w = World::Current()) w->PostNextFrame(std::move(fn));
    } else {
        detail::PostToMain([fn = std::move(fn)]() mutable {
            if (World* w = World::Current()) w->PostNextFrame(std::move(fn));
        });
    }
}
}  // namespace

void YieldAwaiter::await_suspend(std::coroutine_handle<> h) const {
    OnMainNextFrame([h] { h.resume(); });
}

void PollAwaiter::await_suspend(std::coroutine_handle<> h) {
    // The predicate moves into the closure, since resuming h destroys the awaiter that held it.
    auto poll = [h, pred = std::move(pred)]() {
        if (!pred()) return false;
        h.resume();
        return true;
    };
    auto add = [poll = std::move(poll)]() mutable {
        if (World* w = World::Current()) w->AddFramePoller(std::move(poll));
    };
    if (Debug::IsMainThread()) add();
    else detail::PostToMain(std::move(add));
}

bool TaskFrameHooksInstalled() { return World::Current() != nullptr; }

PollAwaiter Delay(double seconds, bool ignoreTimeScale) {
    World* w = World::Current();
    if (!w) return {[] { return true; }};
    if (ignoreTimeScale) {
        double until = w->RealtimeSinceStartup() + seconds;
        return {[until] { World* cw = World::Current(); return !cw || cw->RealtimeSinceStartup() >= until; }};
    }
    // The deadline is fixed at the call, not at the await: called at time 10 with 2.5 seconds, it
    // holds from the first check at or past 12.5.
    double until = w->time().time + seconds;
    return {[until] { World* cw = World::Current(); return !cw || cw->time().time >= until; }};
}

Task<void> WhenAll(std::vector<Task<void>> tasks) {
    std::exception_ptr first;
    for (auto& t : tasks) {
        try {
            co_await t;
        } catch (...) {
            // Later tasks are still awaited after a failure. First means list order: if tasks 2
            // and 3 both throw, task 2's exception is kept even when task 3 failed sooner.
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace Engine
