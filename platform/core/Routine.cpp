/*
 * Runs coroutines as a list of RoutineState records that the frame loop resumes. An await goes
 * through await_transform, which writes what is awaited into the state before the routine
 * suspends; the phase methods then find states whose wait is over and pass them to Step. When a
 * nested child ends, Complete steps its waiting parent at once. Stopping just marks a state, and
 * Sweep later destroys its coroutine frame. Waits read the current world's clocks, so SetClocks
 * must advance them before timed waits can end.
 */
#include "platform/core/Routine.h"

#include <algorithm>

#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace Engine {

bool Coroutine::IsRunning() const { return mState && !mState->Finished(); }

namespace {
RoutineScheduler& SchedulerOf() {
    RoutineScheduler* s = RoutineScheduler::Current();
    if (!s) throw std::logic_error("routine used without a running world");
    return *s;
}

// Stamps the current frame so that frame-based waits end on a later one, and clears the previous
// waitable. Callers that wait on a waitable must therefore set it after this call.
Routine::WaitAwaiter SetWait(RoutineState* s, WaitKind kind, double until = 0) {
    s->kind = kind;
    s->until = until;
    s->frame = SchedulerOf().GetClocks().frame;
    s->waitable = nullptr;
    s->keptWaitable.reset();
    return {};
}
}  // namespace

RoutineScheduler* RoutineScheduler::Current() {
    World* w = World::Current();
    return w ? &w->Routines() : nullptr;
}

Routine::WaitAwaiter Routine::promise_type::await_transform(NextFrame) { return SetWait(state, WaitKind::NextFrame); }
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForEndOfFrame) {
    return SetWait(state, WaitKind::EndOfFrame);
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForFixedUpdate) {
    return SetWait(state, WaitKind::FixedUpdate);
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSeconds w) {
    // The deadline is absolute: a wait of 0.5 begun at time 10 ends in the first routine phase of
    // a later frame where time is at least 10.5.
    return SetWait(state, WaitKind::Seconds, SchedulerOf().GetClocks().time + w.seconds);
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    return SetWait(state, WaitKind::RealSeconds, SchedulerOf().GetClocks().realtime + w.seconds);
}
Routine::WaitAwaiter Routine::promise_type::await_transform(const Waitable& w) {
    SetWait(state, WaitKind::Waitable);
    state->waitable = &w;
    return {};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(std::shared_ptr<Waitable> w) {
    SetWait(state, WaitKind::Waitable);
    // Read before the move below empties w.
    state->waitable = w.get();
    state->keptWaitable = std::move(w);
    return {};
}

Routine::ChildAwaiter Routine::promise_type::await_transform(Routine child) {
    RoutineScheduler& sched = SchedulerOf();
    auto cs = std::make_shared<RoutineState>();
    cs->handle = child.Release();
    cs->owner = state->owner;
    if (!cs->handle) {
        cs->done = true;
        return {this, cs};
    }
    // The child's own awaits write through this pointer, so it must be set before Step runs the
    // child.
    cs->handle.promise().state = cs.get();
    cs->parent = state;
    sched.mActive.push_back(cs);
    // Recorded before Step because the child may finish inside it. Complete then clears this wait,
    // its Step on the parent returns at once since the parent is still running, and await_ready
    // lets the parent continue without suspending.
    state->kind = WaitKind::Routine;
    state->child = cs;
    sched.Step(cs.get());
    return {this, cs};
}

// No parent link is set here, so an exception in a routine without a parent is logged when it ends
// and also rethrown in whoever awaits it.
Routine::ChildAwaiter Routine::promise_type::await_transform(const Coroutine& other) {
    auto cs = other.State();
    if (cs && !cs->Finished()) {
        // Not nested: polled for its end each frame, never stopped with this routine.
        state->kind = WaitKind::Routine;
        state->child = cs;
        state->frame = SchedulerOf().GetClocks().frame - 1;
    }
    return {this, cs};
}

bool Routine::ChildAwaiter::await_ready() const noexcept { return !child || child->Finished(); }

bool Routine::ChildAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
    // The child may have ended while starting: continue at once.
    if (child->Finished()) {
        parent->state->kind = WaitKind::None;
        parent->state->child.reset();
        if (child->parent == parent->state) child->parent = nullptr;
        return false;
    }
    return true;
}

// A stopped child carries no error, so its parent simply continues.
void Routine::ChildAwaiter::await_resume() const {
    if (child && child->error) std::rethrow_exception(child->error);
}

RoutineScheduler::~RoutineScheduler() { StopAll(); Sweep(); }

std::shared_ptr<RoutineState> RoutineScheduler::Start(Routine r, const Object* owner) {
    auto s = std::make_shared<RoutineState>();
    // The state takes over the coroutine frame, which Sweep destroys once the routine has
    // finished.
    s->handle = r.Release();
    if (owner) s->owner = owner->Life();
    if (!s->handle) {
        s->done = true;
        return s;
    }
    s->handle.promise().state = s.get();
    mActive.push_back(s);
    Step(s.get());
    return s;
}

void RoutineScheduler::Step(RoutineState* s) {
    if (s->Finished() || s->running) return;
    // A dead owner is noticed here, at the next attempt to resume, and the routine's code does not
    // run again.
    if (s->owner && !s->owner->object) {
        s->stopped = true;
        mSweepNeeded = true;
        return;
    }
    // Cleared before resuming, since the resumed code may record its next wait in the same fields.
    // ChildAwaiter holds its own reference to the child, so the child's error stays readable.
    s->kind = WaitKind::None;
    s->child.reset();
    s->keptWaitable.reset();
    // Blocks a nested resume of the same coroutine and keeps Sweep from destroying a frame that is
    // still executing.
    s->running = true;
    s->handle.resume();
    s->running = false;
    if (s->handle.done()) Complete(s);
    else if (s->stopped) mSweepNeeded = true;
}

void RoutineScheduler::Complete(RoutineState* s) {
    s->done = true;
    s->error = s->handle.promise().error;
    mSweepNeeded = true;
    RoutineState* parent = s->parent;
    s->parent = nullptr;
    // Wakes the parent only if it still waits on this very child.
    if (parent && !parent->Finished() && parent->kind == WaitKind::Routine && parent->child.get() == s) {
        parent->child.reset();
        parent->kind = WaitKind::None;
        // The exception (if any) is rethrown inside the parent.
        Step(parent);
        return;
    }
    if (s->error && !parent) Debug::LogException(s->error);
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& s) {
    if (!s || s->Finished()) return;
    s->stopped = true;
    mSweepNeeded = true;
    // Stops nested children too; a routine that was merely awaited has a different parent or none,
    // and keeps running.
    if (s->child && s->child->parent == s.get()) Stop(s->child);
}

void RoutineScheduler::StopAll() {
    for (auto& s : mActive) s->stopped = true;
    mSweepNeeded = true;
}

template <class Pred>
void RoutineScheduler::ResumeWhere(Pred ready) {
    // Routines started during the pass are appended beyond n and have already run to their first
    // wait. Indexing is needed because appending can reallocate the vector, and sweeping waits
    // until the loop ends so that positions stay fixed.
    const size_t n = mActive.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState* s = mActive[i].get();
        if (s->Finished() || s->running) continue;
        if (ready(*s)) Step(s);
    }
    if (mSweepNeeded) Sweep();
}

void RoutineScheduler::RunRoutinePhase() {
    const Clocks c = mClocks;
    ResumeWhere([&c](const RoutineState& s) {
        switch (s.kind) {
            case WaitKind::NextFrame: return c.frame > s.frame;
            // The frame test makes even a zero-second wait begun in frame 7 last until frame 8.
            case WaitKind::Seconds: return c.frame > s.frame && c.time >= s.until;
            case WaitKind::RealSeconds: return c.frame > s.frame && c.realtime >= s.until;
            case WaitKind::Waitable: return c.frame > s.frame && !s.waitable->keepWaiting();
            // Catches children that ended without waking this routine: stopped ones and routines
            // started elsewhere.
            case WaitKind::Routine: return s.child && s.child->Finished();
            default: return false;
        }
    });
}

void RoutineScheduler::RunEndOfFrame() {
    ResumeWhere([](const RoutineState& s) { return s.kind == WaitKind::EndOfFrame; });
}

void RoutineScheduler::RunFixedUpdate() {
    ResumeWhere([](const RoutineState& s) { return s.kind == WaitKind::FixedUpdate; });
}

void RoutineScheduler::Sweep() {
    // Cleared first, so a request raised by destructors below survives for the next sweep.
    mSweepNeeded = false;
    // Finished states are moved out before their frames are destroyed, because destructors of
    // routine locals may start routines and change mActive during the erase.
    std::vector<std::shared_ptr<RoutineState>> dead;
    std::erase_if(mActive, [&dead](std::shared_ptr<RoutineState>& s) {
        if (s->Finished() && !s->running) {
            dead.push_back(std::move(s));
            return true;
        }
        return false;
    });
    for (auto& s : dead) {
        if (s->handle) {
            auto h = std::exchange(s->handle, {});
            h.destroy();  // locals of a stopped routine are destroyed here
        }
        s->child.reset();
        s->keptWaitable.reset();
        s->waitable = nullptr;
    }
}

}  // namespace Engine
