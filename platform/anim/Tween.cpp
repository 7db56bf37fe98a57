/*
 * Runs tweens on a clock of elapsed seconds: Step uses up the delay and passes the new time to
 * Render, which works out loop and fraction, eases it, calls Apply and then fires the callbacks
 * crossed. Jumps such as Goto and Complete use the same Render. A Sequence is itself a tween whose
 * Apply moves its items through RenderNested, so nested tweens ignore Step. Changes to ease,
 * delay, loops or target first take the tween out of its lane. Render checks mKilled again after
 * callbacks, because these may kill the tween.
 */
#include "platform/anim/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/anim/Tweens.h"

namespace Engine {
Tween::Tween(float duration) : mDuration(duration), mEase(GetEaseFunction(Ease::OutQuad)) {}

Tween& Tween::SetEase(Ease e) {
    LeaveLane();
    mEase = GetEaseFunction(e);
    mCurve.reset();
    return *this;
}
Tween& Tween::SetEase(AnimationCurve curve) {
    LeaveLane();
    mCurve = std::move(curve);
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    LeaveLane();
    mDelay = std::max(0.f, seconds);
    // Once started, a changed delay is waited out only after a Restart that includes it.
    if (!mStarted) mDelayLeft = mDelay;
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    LeaveLane();
    mLoops = loops < 0 ? -1 : std::max(1, loops);
    mLoopType = type;
    return *this;
}
Tween& Tween::SetUpdate(bool unscaled) {
    LeaveLane();
    mUnscaled = unscaled;
    return *this;
}
Tween& Tween::SetId(std::string id) {
    mId = std::move(id);
    return *this;
}
Tween& Tween::SetTarget(Object* target) {
    LeaveLane();
    mTargetRaw = target;
    // The shared life record can outlast the object, so TargetGone never has to read through
    // mTargetRaw.
    mTargetLife = target ? target->Life() : nullptr;
    return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
    mAutoKill = autoKill;
    return *this;
}
Tween& Tween::OnStart(Callback cb) {
    mOnStart = std::move(cb);
    return *this;
}
Tween& Tween::OnUpdate(Callback cb) {
    LeaveLane();
    mOnUpdate = std::move(cb);
    return *this;
}
Tween& Tween::OnStepComplete(Callback cb) {
    mOnStepComplete = std::move(cb);
    return *this;
}
Tween& Tween::OnComplete(Callback cb) {
    mOnComplete = std::move(cb);
    return *this;
}
Tween& Tween::OnKill(Callback cb) {
    mOnKill = std::move(cb);
    return *this;
}

void Tween::Play() { mPlaying = true; }
void Tween::Pause() {
    LeaveLane();
    mPlaying = false;
}

// Keeps mStarted, so the start value read on the first run is used again.
void Tween::Rewind() {
    LeaveLane();
    mElapsed = 0;
    mCompletedLoops = 0;
    mComplete = false;
    OnRewound();
}

void Tween::Restart(bool includeDelay) {
    LeaveLane();
    if (mKilled) return;
    Rewind();
    mDelayLeft = includeDelay ? mDelay : 0;
    mPlaying = true;
    // Before the first start there is nothing to show, and rendering would read the start value
    // before the delay is over.
    if (mStarted && !TargetGone()) Render(0);
}

void Tween::Complete() {
    LeaveLane();
    if (mKilled || mComplete || TargetGone()) return;
    mDelayLeft = 0;
    // An endless tween has no end to jump to and is shown where it stands; otherwise delay 1,
    // duration 2 and 3 loops give 7 - 1 = 6.
    Render(mLoops < 0 ? mElapsed : NestedLength() - mDelay);
}

void Tween::Kill(bool complete) {
    LeaveLane();
    if (mKilled) return;
    if (complete && mLoops >= 0) Complete();
    if (mKilled) return;  // completing may have killed it
    // Set before the callback, so a Kill from inside it returns at once and mOnKill runs a single
    // time.
    mKilled = true;
    mPlaying = false;
    if (mOnKill) mOnKill();
}

void Tween::Goto(float seconds, bool andPlay) {
    LeaveLane();
    if (mKilled || TargetGone()) return;
    mDelayLeft = 0;
    if (andPlay) mPlaying = true;
    Render(std::max(0.f, seconds));
}

float Tween::Duration(bool includeLoops) const {
    if (!includeLoops) return mDuration;
    if (mLoops < 0) return std::numeric_limits<float>::infinity();
    return mDuration * static_cast<float>(mLoops);
}

bool Tween::TargetGone() const {
    return mTargetLife && (!mTargetLife->object || mTargetLife->object->IsDestroyed());
}

double Tween::NestedLength() const {
    return mDelay + static_cast<double>(mDuration) * std::max(1, mLoops);
}

void Tween::Step(double scaledDt, double unscaledDt) {
    if (mKilled || !mPlaying || mComplete || mNested) return;
    if (TargetGone()) {
        Kill();
        return;
    }
    double dt = mUnscaled ? unscaledDt : scaledDt;
    if (mDelayLeft > 0) {
        mDelayLeft -= dt;
        if (mDelayLeft > 0) return;
        // The overshoot goes into the first frame: 0.01 left and a step of 0.016 start the tween
        // at 0.006.
        dt = -mDelayLeft;
        mDelayLeft = 0;
    }
    Render(mElapsed + dt);
}

void Tween::Render(double elapsed) {
    const int loops = (mLoops < 0 && mNested) ? 1 : mLoops;
    const double d = mDuration;
    bool done;
    int loop;
    double frac;
    if (!(d > 0)) {
        done = true;  // zero length: at the end at once, even when looping forever
        loop = std::max(loops, 1) - 1;
        frac = 1;
    } else {
        const double full = loops < 0 ? std::numeric_limits<double>::infinity() : d * loops;
        // The end is tested first, so 3 loops of 1 second at time 3 give loop 2 at fraction 1, not
        // a fourth loop at 0. For long tweens the slack grows with the length.
        done = loops >= 0 && elapsed >= full - kEndSlack * std::max(1.0, full);
        if (done) {
            loop = loops - 1;
            frac = 1;
            elapsed = full;
        } else {
            loop = static_cast<int>(std::floor(elapsed / d));
            frac = std::clamp((elapsed - loop * d) / d, 0.0, 1.0);
        }
    }
    mElapsed = elapsed;
    if (!mStarted) {
        mStarted = true;
        OnFirstStart();
        if (mOnStart) mOnStart();
        if (mKilled) return;
    }
    const bool reverse = mLoopType == LoopType::Yoyo && (loop % 2) == 1;
    const float t = static_cast<float>(reverse ? 1 - frac : frac);
    mLoopTime = (reverse ? 1 - frac : frac) * d;
    Apply(mCurve ? mCurve->Evaluate(t) : mEase(t), loop);
    if (mOnUpdate) mOnUpdate();
    const int before = mCompletedLoops;
    mCompletedLoops = done ? std::max(loops, 1) : loop;
    // A long step fires once for each loop it crossed; going back in time fires none.
    for (int i = before; i < mCompletedLoops && !mKilled; ++i)
        if (mOnStepComplete) mOnStepComplete();
    const bool wasComplete = mComplete;
    mComplete = done;
    if (done && !wasComplete && !mKilled) {
        // Nested tweens stay alive and playing, as the sequence may loop or rewind them.
        if (!mNested) mPlaying = false;
        if (mOnComplete) mOnComplete();
        if (mAutoKill && !mNested) Kill();
    }
}

void Tween::RenderNested(double local) {
    if (mKilled) return;
    if (TargetGone()) {
        Kill();
        return;
    }
    // Going back to before the delay still renders a started tween, at its start; an unstarted one
    // must not read its start value yet.
    if (local < mDelay && !mStarted) return;
    Render(std::max(0.0, local - mDelay));
}

// ---- path ----------------------------------------------------------------------------------------

PathTween::PathTween(Getter get, Setter set, std::vector<Vector3> waypoints, float duration)
    : Tween(duration), mGet(std::move(get)), mSet(std::move(set)), mWaypoints(std::move(waypoints)) {}

void PathTween::OnFirstStart() {
    mPoints.clear();
    mPoints.reserve(mWaypoints.size() + 1);
    mPoints.push_back(mGet());
    mPoints.insert(mPoints.end(), mWaypoints.begin(), mWaypoints.end());
}

Vector3 PathTween::PointAt(float p) const {
    if (mPoints.empty()) return {};
    const int segments = static_cast<int>(mPoints.size()) - 1;
    if (segments == 0 || !(p > 0)) return mPoints.front();
    if (p >= 1) return mPoints.back();
    // With 3 segments, p = 0.5 gives s = 1.5: segment 1, halfway.
    const float s = p * static_cast<float>(segments);
    const int k = std::min(segments - 1, static_cast<int>(s));
    const float u = s - static_cast<float>(k);
    const Vector3& p1 = mPoints[k];
    const Vector3& p2 = mPoints[k + 1];
    const Vector3& p0 = k > 0 ? mPoints[k - 1] : p1;
    const Vector3& p3 = k + 2 <= segments ? mPoints[k + 2] : p2;
    const float u2 = u * u, u3 = u2 * u;
    return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 + (p1 * 3 - p0 - p2 * 3 + p3) * u3) * 0.5f;
}

void PathTween::Apply(float e, int) { mSet(PointAt(e)); }

// ---- sequence ------------------------------------------------------------------------------------

Sequence::Sequence() : Tween(0) { SetEase(Ease::Linear); }

void Sequence::Place(double at, const std::shared_ptr<Tween>& t) {
    // A sequence holding itself would never be freed and would render itself without end.
    if (!t || t.get() == this) return;
    t->LeaveLane();
    t->mNested = true;
    mItems.push_back({at, t, nullptr});
    // Insert sets this too, so a Join after it lines up with the inserted tween; callbacks do not.
    mLastStart = at;
    mDuration = std::max(mDuration, static_cast<float>(at + t->NestedLength()));
}

Sequence& Sequence::Append(const std::shared_ptr<Tween>& t) {
    Place(mDuration, t);
    return *this;
}
Sequence& Sequence::Join(const std::shared_ptr<Tween>& t) {
    Place(mLastStart, t);
    return *this;
}
Sequence& Sequence::Insert(float at, const std::shared_ptr<Tween>& t) {
    Place(std::max(0.f, at), t);
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    mDuration += std::max(0.f, seconds);
    return *this;
}
Sequence& Sequence::AppendCallback(Callback cb) { return InsertCallback(mDuration, std::move(cb)); }
Sequence& Sequence::InsertCallback(float at, Callback cb) {
    const double when = std::max(0.f, at);
    mItems.push_back({when, nullptr, std::move(cb)});
    mDuration = std::max(mDuration, static_cast<float>(when));
    return *this;
}

void Sequence::Pass(double from, double to) {
    const double lo = std::min(from, to), hi = std::max(from, to);
    const bool forward = to >= from;
    // Size and activity are read anew each time because a callback may add items or kill the
    // sequence.
    for (size_t i = 0; i < mItems.size() && IsActive(); ++i) {
        Item& it = mItems[i];
        if (it.tween) {
            const double end = it.at + it.tween->NestedLength();
            // Items the step passes or only touches are still rendered, so one that ended within
            // it lands exactly on its end.
            if (end < lo || it.at > hi) continue;
            it.tween->RenderNested(std::clamp(to - it.at, 0.0, it.tween->NestedLength()));
        } else if (forward && it.callback && from < it.at && it.at <= to) {
            // The step's start is excluded and its end included, so two adjoining steps fire a
            // callback on their border once.
            Callback cb = it.callback;  // the callback may change the sequence
            cb();
        }
    }
}

void Sequence::OnRewound() {
    if (mPrev > 0) Pass(mPrev, 0);
    mPrev = -1;
    mLastLoop = 0;
}

void Sequence::Apply(float e, int loop) {
    // Linear sequences use the double time, as a round trip through float could move items off
    // their exact times.
    const double now = EasedLinearly() ? LoopTime() : static_cast<double>(e) * mDuration;
    if (loop != mLastLoop && mPrev >= 0) {
        // Finish the loop that ended before showing the next one.
        const bool yoyo = loopType() == LoopType::Yoyo;
        const bool wasReverse = yoyo && mLastLoop % 2 == 1;
        const double end = wasReverse ? 0 : mDuration;
        Pass(mPrev, end);
        // A yoyo turns round where the loop ended; a restarting one begins below 0 again so
        // callbacks at 0 repeat.
        mPrev = yoyo ? end : -1;
    }
    Pass(mPrev, now);
    mPrev = now;
    mLastLoop = loop;
}

}  // namespace Engine
