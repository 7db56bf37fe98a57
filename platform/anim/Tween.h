#pragma once
// Tweens: a value driven from a start to an end over a duration, with ease, loops, delay and callbacks.
// Made through `Tweens` (platform/anim/Tweens.h) and stepped once per frame in the tween phase.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/anim/AnimationCurve.h"
#include "platform/anim/Ease.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace Engine {

enum class LoopType : int { Restart = 0, Yoyo = 1 };

class Sequence;
class Tween;

class TweenLaneBase;

// A tween's record in a lane (platform/anim/TweenLanes.h).
class TweenLane {
public:
    static void Leave(const Tween& t);
    // Seconds into the tween as its record has them.
    static double Elapsed(const Tween& t);
};

template <class T, class S>
void JoinTweenLane(Tween& t, const T& start, const T& end, const S& set);

class Tween : public std::enable_shared_from_this<Tween> {
public:
    using Callback = std::function<void()>;
    virtual ~Tween() { LeaveLane(); }
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    Tween& SetEase(Ease e);
    Tween& SetEase(AnimationCurve curve);
    Tween& SetDelay(float seconds);
    // -1 loops forever (inside a sequence: once).
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // True: steps with the unscaled frame time.
    Tween& SetUpdate(bool unscaled);
    Tween& SetId(std::string id);
    // A destroyed target kills the tween before it writes again.
    Tween& SetTarget(Object* target);
    // False: a completed tween stays (it can be restarted) until killed.
    Tween& SetAutoKill(bool autoKill);
    Tween& OnStart(Callback cb);
    Tween& OnUpdate(Callback cb);
    Tween& OnStepComplete(Callback cb);
    Tween& OnComplete(Callback cb);
    Tween& OnKill(Callback cb);

    void Play();
    void Pause();
    // Back to the start value and playing; the delay runs again when includeDelay.
    void Restart(bool includeDelay = true);
    // Jumps to the end (the last loop's end value) and completes.
    void Complete();
    // Stops for good; with complete, first jumps to the end.
    void Kill(bool complete = false);
    // Moves to `seconds` past the delay (over all loops).
    void Goto(float seconds, bool andPlay = false);

    bool IsActive() const { return !mKilled; }
    bool IsPlaying() const { return mPlaying && !mKilled && !mComplete; }
    bool IsComplete() const { return mComplete; }
    float Duration(bool includeLoops = true) const;
    float Elapsed() const { return static_cast<float>(mLane >= 0 ? TweenLane::Elapsed(*this) : mElapsed); }
    int CompletedLoops() const { return mCompletedLoops; }
    float delay() const { return mDelay; }
    int loops() const { return mLoops; }
    LoopType loopType() const { return mLoopType; }
    const std::string& id() const { return mId; }
    // Identity only (may be destroyed).
    const Object* target() const { return mTargetRaw; }
    bool IsNested() const { return mNested; }

    // Frame steps summed in doubles land a hair short of the end; this counts as there.
    static constexpr double kEndSlack = 1e-6;

    // The manager's step for a top-level tween.
    void Step(double scaledDt, double unscaledDt);
    // Running between loop ends with nothing to call each frame: a lane may step it.
    bool LaneReady() const {
        return mLane < 0 && mStarted && mPlaying && !mKilled && !mComplete && !mNested && !(mDelayLeft > 0) &&
               !mOnUpdate && !mCurve && mDuration > 0;
    }
    // Hands the tween to the lane of its value type (value tweens only).
    virtual void JoinLane() {}
    bool InLane() const { return mLane >= 0; }

protected:
    explicit Tween(float duration);
    // Writes the value at eased progress `e` (0 start, 1 end).
    virtual void Apply(float e, int loop) = 0;
    // The first frame past the delay (tweens read their start value here).
    virtual void OnFirstStart() {}
    // Back at the start (restart, changed values).
    virtual void OnRewound() {}
    void Rewind();
    // Unrounded seconds into the current loop (reversed on a yoyo's way back), and whether the ease is linear.
    double LoopTime() const { return mLoopTime; }
    bool EasedLinearly() const { return !mCurve && mEase == GetEaseFunction(Ease::Linear); }

    float mDuration;
    bool mStarted = false;

    void LeaveLane() const {
        if (mLane >= 0) TweenLane::Leave(*this);
    }

private:
    friend class Sequence;
    friend class TweenLane;
    friend class TweenLaneBase;
    friend struct TweenSet;
    bool TargetGone() const;
    // Shows the state `elapsed` seconds past the delay, firing the callbacks it crosses.
    void Render(double elapsed);
    // Time inside a sequence: the delay, then every loop.
    double NestedLength() const;
    void RenderNested(double local);

    float mDelay = 0;
    int mLoops = 1;
    LoopType mLoopType = LoopType::Restart;
    bool mUnscaled = false;
    bool mAutoKill = true;
    EaseFunction mEase;
    std::optional<AnimationCurve> mCurve;
    std::string mId;
    std::shared_ptr<ObjectLife> mTargetLife;
    const Object* mTargetRaw = nullptr;
    Callback mOnStart, mOnUpdate, mOnStepComplete, mOnComplete, mOnKill;

    bool mPlaying = true, mKilled = false, mComplete = false, mNested = false;
    mutable double mElapsed = 0;
    double mDelayLeft = 0, mLoopTime = 0;
    int mCompletedLoops = 0;
    mutable int mLane = -1;    // its record's index in its lane, -1 when none
    mutable int mLaneId = -1;  // the lane
};

// Eased value between two ends; the ends are returned exactly.
template <class T>
T TweenLerp(const T& a, const T& b, float e) {
    if (e == 0) return a;
    if (e == 1) return b;
    if constexpr (std::is_same_v<T, Color>)
        return Color{a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e, a.b + (b.b - a.b) * e, a.a + (b.a - a.a) * e};
    else
        return a + (b - a) * e;
}

template <class T>
class ValueTween : public Tween {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(T)>;
    ValueTween(Getter get, Setter set, T end, float duration)
        : Tween(duration), mGet(std::move(get)), mSet(std::move(set)), mEnd(end) {}

    // The changes rewind the tween (it keeps playing); a negative duration keeps the current one.
    void ChangeValues(T start, T end, float duration = -1) {
        LeaveLane();
        mStart = start;
        mHasStart = true;
        mEnd = end;
        Changed(duration);
    }
    void ChangeStartValue(T start, float duration = -1) {
        LeaveLane();
        mStart = start;
        mHasStart = true;
        Changed(duration);
    }
    // snapStartValue: the new start is the value the target has now.
    void ChangeEndValue(T end, bool snapStartValue) { ChangeEndValue(end, -1, snapStartValue); }
    void ChangeEndValue(T end, float duration = -1, bool snapStartValue = false) {
        LeaveLane();
        mEnd = end;
        if (snapStartValue) {
            mStart = mGet();
            mHasStart = true;
        }
        Changed(duration);
    }
    // Starts from `start` instead of the value read when the tween starts.
    ValueTween& From(T start) {
        LeaveLane();
        mStart = start;
        mHasStart = true;
        return *this;
    }
    const T& startValue() const { return mStart; }
    const T& endValue() const { return mEnd; }

protected:
    void OnFirstStart() override {
        if (!mHasStart) mStart = mGet();
        mHasStart = true;
    }
    void Apply(float e, int) override { mSet(TweenLerp(mStart, mEnd, e)); }
    void JoinLane() override { JoinTweenLane<T, Setter>(*this, mStart, mEnd, mSet); }

private:
    void Changed(float duration) {
        if (duration >= 0) mDuration = duration;
        Rewind();
    }
    Getter mGet;
    Setter mSet;
    T mStart{};
    T mEnd;
    bool mHasStart = false;
};

// A value tween whose setter's own type is known: its lane calls the setter directly.
template <class T, class S>
class DirectValueTween final : public ValueTween<T> {
public:
    DirectValueTween(typename ValueTween<T>::Getter get, S set, T end, float duration)
        : ValueTween<T>(std::move(get), typename ValueTween<T>::Setter(set), end, duration), mDirect(std::move(set)) {}

protected:
    void JoinLane() override { JoinTweenLane<T, S>(*this, this->startValue(), this->endValue(), mDirect); }

private:
    S mDirect;
};

// Moves through waypoints on a Catmull-Rom spline that starts at the value read when the tween starts.
class PathTween : public Tween {
public:
    using Getter = std::function<Vector3()>;
    using Setter = std::function<void(Vector3)>;
    PathTween(Getter get, Setter set, std::vector<Vector3> waypoints, float duration);
    const std::vector<Vector3>& points() const { return mPoints; }
    // The spline at p in 0 .. 1 (uniform per segment).
    Vector3 PointAt(float p) const;

protected:
    void OnFirstStart() override;
    void Apply(float e, int) override;

private:
    Getter mGet;
    Setter mSet;
    std::vector<Vector3> mWaypoints, mPoints;
};

// Tweens and callbacks placed on one timeline, played as one tween.
class Sequence : public Tween {
public:
    Sequence();
    // After everything placed so far.
    Sequence& Append(const std::shared_ptr<Tween>& t);
    // At the start of the last appended item.
    Sequence& Join(const std::shared_ptr<Tween>& t);
    Sequence& Insert(float at, const std::shared_ptr<Tween>& t);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(Callback cb);
    Sequence& InsertCallback(float at, Callback cb);

protected:
    void Apply(float e, int loop) override;
    void OnRewound() override;

private:
    struct Item {
        double at;
        std::shared_ptr<Tween> tween;
        Callback callback;
    };
    void Place(double at, const std::shared_ptr<Tween>& t);
    // Shows the timeline from `from` to `to` (either way); callbacks fire going forward.
    void Pass(double from, double to);

    std::vector<Item> mItems;
    double mLastStart = 0;
    double mPrev = -1;
    int mLastLoop = 0;
};

}  // namespace Engine

#include "platform/anim/TweenLanes.h"
