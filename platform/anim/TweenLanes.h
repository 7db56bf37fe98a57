#pragma once
// Lanes: running value tweens stepped from contiguous records of their hot state, one lane per value type and
// setter type, so a lane's step calls its setters directly. Between loop ends a tween in a lane is driven without
// visiting its own object; at a loop end (or a lost target) it leaves and steps on its own. Any change to a tween
// takes it out of its lane first. The world's tween set (Tweens.cpp) owns the lanes.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/anim/Tween.h"
#include "platform/core/World.h"

namespace Engine {

struct TweenSet;

// What every lane keeps of a record: read each step (in the record) ...
struct TweenLaneCommon {
    double elapsed = 0, loopStart = 0, until = 0;
    float duration = 0;
    bool live = false;  // false once it left
    bool reverse = false, unscaled = false;
    uint8_t inlineEase = 0;  // 1..4: Linear, InQuad, OutQuad, InOutQuad computed in place; 0: through the ease
    const ObjectLife* life = nullptr;
};
// ... and seldom (beside the records).
struct TweenLaneCold {
    Tween* owner = nullptr;
    EaseFunction ease = nullptr;
    size_t entry = 0;  // its index in the set's active list
};

inline float TweenLaneEased(uint8_t inlineEase, float t) {
    switch (inlineEase) {
        case 1: return EaseInline::Pinned<EaseInline::Linear>(t);
        case 2: return EaseInline::Pinned<EaseInline::InQuad>(t);
        case 3: return EaseInline::Pinned<EaseInline::OutQuad>(t);
        default: return EaseInline::Pinned<EaseInline::InOutQuad>(t);
    }
}

class TweenLaneBase {
public:
    explicit TweenLaneBase(int id) : mId(id) {}
    virtual ~TweenLaneBase() = default;
    TweenLaneBase(const TweenLaneBase&) = delete;
    TweenLaneBase& operator=(const TweenLaneBase&) = delete;

    int id() const { return mId; }
    virtual size_t Count() const = 0;
    virtual TweenLaneCommon& Common(size_t i) = 0;
    TweenLaneCold& Cold(size_t i) { return mCold[i]; }
    // Steps the records there were when the step began.
    virtual void Step(double dt, double udt) = 0;
    // Drops the records that left, keeping the order (owners and entries renumbered through Moved).
    virtual void Compact() = 0;
    virtual void Clear() = 0;

    size_t holes = 0;
    // In a step: records stepped so far, and the count before it (later ones joined after stepping).
    size_t visited = 0, before = 0;

    // The current world's lane of this key, made by `make` the first time; null when no step is under way.
    static TweenLaneBase* Joinable(const void* key, std::unique_ptr<TweenLaneBase> (*make)(int id));
    // Fills `c` from the tween joining lane `lane` as its next record.
    static void Enter(TweenLaneBase& lane, Tween& t, TweenLaneCommon& c, TweenLaneCold& cold);

protected:
    std::vector<TweenLaneCold> mCold;  // by record

    // Record i leaves and its tween steps on its own.
    void Hand(size_t i, double dt, double udt);
    // Renumbers the owner and entry of the record now at `index`.
    void Moved(size_t index);

private:
    friend struct TweenSet;
    const int mId;
    TweenSet* mSet = nullptr;  // the set that made it
};

template <class T, class S>
class TweenLaneOf final : public TweenLaneBase {
public:
    using TweenLaneBase::TweenLaneBase;

    size_t Count() const override { return mRecords.size(); }
    TweenLaneCommon& Common(size_t i) override { return mRecords[i].c; }
    void Add(const TweenLaneCommon& c, const TweenLaneCold& cold, const T& start, const T& end, const S& set) {
        mRecords.push_back({c, start, end, Held(set)});
        mCold.push_back(cold);
    }

    void Step(double dt, double udt) override {
        for (size_t i = 0; i < before; ++i) {
            visited = i + 1;
            Record& r = mRecords[i];  // again each time: a setter may join a tween (the vector may grow)
            TweenLaneCommon& c = r.c;
            if (!c.live) continue;
            const double el = c.elapsed + (c.unscaled ? udt : dt);
            const bool gone = c.life && (!c.life->object || c.life->object->IsDestroyed());
            if (el < c.until && !gone) {
                c.elapsed = el;
                // Unclamped: every ease pins its input to 0 .. 1, as the clamp would.
                const double frac = (el - c.loopStart) / c.duration;
                const float t = static_cast<float>(c.reverse ? 1 - frac : frac);
                const float e = c.inlineEase ? TweenLaneEased(c.inlineEase, t) : mCold[i].ease(t);
                const T v = TweenLerp(r.start, r.end, e);
                CallLogged([&] { r.set.s(v); });
                continue;
            }
            Hand(i, dt, udt);
        }
    }

    void Compact() override {
        size_t k = 0;
        for (size_t i = 0; i < mRecords.size(); ++i) {
            if (!mRecords[i].c.live) continue;
            if (k != i) {
                mRecords[k] = std::move(mRecords[i]);
                mCold[k] = mCold[i];
            }
            Moved(k);
            ++k;
        }
        while (mRecords.size() > k) mRecords.pop_back();
        mCold.resize(k);
        holes = 0;
    }

    void Clear() override {
        mRecords.clear();
        mCold.clear();
        holes = 0;
    }

private:
    // The setter, assignable even when S (a lambda) is not.
    struct Held {
        S s;
        explicit Held(const S& x) : s(x) {}
        Held(Held&&) = default;
        Held& operator=(Held&& o) {
            if (this != &o) {
                s.~S();
                new (&s) S(std::move(o.s));
            }
            return *this;
        }
    };
    struct Record {
        TweenLaneCommon c;
        T start, end;
        Held set;
    };
    std::vector<Record> mRecords;
};

// Joins a running tween to the lane of (T, S) when the current world is stepping; otherwise nothing.
template <class T, class S>
void JoinTweenLane(Tween& t, const T& start, const T& end, const S& set) {
    static const char key = 0;
    TweenLaneBase* lane = TweenLaneBase::Joinable(
        &key, [](int id) -> std::unique_ptr<TweenLaneBase> { return std::make_unique<TweenLaneOf<T, S>>(id); });
    if (!lane || t.InLane()) return;
    TweenLaneCommon c;
    TweenLaneCold cold;
    TweenLaneBase::Enter(*lane, t, c, cold);
    static_cast<TweenLaneOf<T, S>*>(lane)->Add(c, cold, start, end, set);
}

}  // namespace Engine
