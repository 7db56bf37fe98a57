#include "platform/anim/Tweens.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"

namespace Engine {

// The running record of a tween in a lane: what a step between loop ends reads and writes.
template <class T>
struct LaneRecord {
    Tween* owner;  // null once it left
    const ObjectLife* life;
    EaseFunction ease;
    double elapsed, loopStart, until, duration;
    size_t entry;  // its index in the set's active list
    bool reverse, unscaled;
    uint8_t inlineEase;  // 1..4: Linear, InQuad, OutQuad, InOutQuad computed in place; 0: through `ease`
    T start, end;
    std::function<void(T)> set;
};

template <class T>
struct Lane {
    std::vector<LaneRecord<T>> records;
    size_t holes = 0;
    // In a step: records stepped so far, and the count before it (later ones joined after stepping).
    size_t visited = 0, before = 0;
};

// The tweens of one world. Owned by the world's tween hook, so it ends with the world.
struct TweenSet {
    struct Entry {
        TweenPtr tween;
        int lane = -1;      // record index in its lane, -1 when stepped on its own
        bool skip = false;  // left its lane during this step: already stepped this frame
        bool dead = false;  // killed or nested: dropped after the step
    };
    std::vector<Entry> active;
    std::vector<TweenPtr> added;
    // Entries not in a lane (rebuilt when a tween joins or leaves one); those that left a lane during this step
    // after it stepped them (not stepped again) and before (stepped on their own after the lanes).
    std::vector<size_t> own, skipped, late;
    bool ownStale = true;
    bool stepping = false, dirty = false;
    World* world = nullptr;
    std::tuple<Lane<float>, Lane<Vector2>, Lane<Vector3>, Lane<Color>> lanes;

    ~TweenSet() { ClearLanes(); }

    template <class T> static constexpr int KindOf() {
        if constexpr (std::is_same_v<T, float>) return 0;
        else if constexpr (std::is_same_v<T, Vector2>) return 1;
        else if constexpr (std::is_same_v<T, Vector3>) return 2;
        else return 3;
    }
    template <class Fn> void ForEachLane(Fn&& fn) {
        std::apply([&](auto&... l) { (fn(l), ...); }, lanes);
    }

    void ClearLanes() {
        ForEachLane([](auto& lane) {
            for (auto& r : lane.records)
                if (r.owner) {
                    r.owner->mLane = -1;
                    r.owner->mElapsed = r.elapsed;
                }
            lane.records.clear();
            lane.holes = 0;
        });
    }

    // Joins the tween of active entry `entry` to the lane of T.
    template <class T>
    void Join(Tween& t, size_t entry, const T& start, const T& end, const std::function<void(T)>& set) {
        auto& lane = std::get<Lane<T>>(lanes);
        const double d = t.mDuration;
        const int loop = static_cast<int>(std::floor(t.mElapsed / d));
        const double full = t.mLoops < 0 ? std::numeric_limits<double>::infinity() : d * t.mLoops;
        const double doneAt = full - Tween::kEndSlack * std::max(1.0, full);
        LaneRecord<T> r{&t,
                        t.mTargetLife.get(),
                        t.mEase,
                        t.mElapsed,
                        loop * d,
                        std::min((loop + 1) * d, doneAt),
                        d,
                        entry,
                        t.mLoopType == LoopType::Yoyo && loop % 2 == 1,
                        t.mUnscaled,
                        InlineEase(t.mEase),
                        start,
                        end,
                        set};
        t.mLane = static_cast<int>(lane.records.size()) * 4 + KindOf<T>();
        active[entry].lane = static_cast<int>(lane.records.size());
        ownStale = true;
        lane.records.push_back(std::move(r));
    }

    static uint8_t InlineEase(EaseFunction f) {
        const Ease known[] = {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad};
        for (uint8_t i = 0; i < 4; ++i)
            if (f == GetEaseFunction(known[i])) return static_cast<uint8_t>(i + 1);
        return 0;
    }
    static float Eased(const EaseFunction f, uint8_t inlineEase, float t) {
        switch (inlineEase) {
            case 1: return EaseInline::Pinned<EaseInline::Linear>(t);
            case 2: return EaseInline::Pinned<EaseInline::InQuad>(t);
            case 3: return EaseInline::Pinned<EaseInline::OutQuad>(t);
            case 4: return EaseInline::Pinned<EaseInline::InOutQuad>(t);
            default: return f(t);
        }
    }

    template <class T>
    void Leave(const Tween& t, Lane<T>& lane, size_t index) {
        LaneRecord<T>& r = lane.records[index];
        t.mElapsed = r.elapsed;
        t.mLane = -1;
        r.owner = nullptr;
        ++lane.holes;
        Entry& e = active[r.entry];
        e.lane = -1;
        ownStale = true;
        if (stepping && (index < lane.visited || index >= lane.before)) {
            e.skip = true;
            skipped.push_back(r.entry);
        } else if (stepping) {
            late.push_back(r.entry);
        }
    }

    double ElapsedOf(const Tween& t) {
        const int kind = t.mLane % 4;
        const size_t index = static_cast<size_t>(t.mLane / 4);
        double out = t.mElapsed;
        ForEachLane([&](auto& lane) {
            using T = decltype(lane.records.front().start);
            if (KindOf<T>() == kind) out = lane.records[index].elapsed;
        });
        return out;
    }

    void Leave(const Tween& t) {
        const int kind = t.mLane % 4;
        const size_t index = static_cast<size_t>(t.mLane / 4);
        ForEachLane([&](auto& lane) {
            using T = decltype(lane.records.front().start);
            if (KindOf<T>() == kind) Leave(t, lane, index);
        });
    }

    // Between loop ends a record is stepped here; at an end (or a lost target) its tween steps on its own.
    template <class T>
    void StepLane(Lane<T>& lane, double dt, double udt) {
        const size_t n = lane.records.size();
        for (size_t i = 0; i < n; ++i) {
            lane.visited = i + 1;
            LaneRecord<T>& r = lane.records[i];
            if (!r.owner) continue;
            const double el = r.elapsed + (r.unscaled ? udt : dt);
            const bool gone = r.life && (!r.life->object || r.life->object->IsDestroyed());
            if (el < r.until && !gone) {
                r.elapsed = el;
                const double frac = std::clamp((el - r.loopStart) / r.duration, 0.0, 1.0);
                const float t = static_cast<float>(r.reverse ? 1 - frac : frac);
                const T v = TweenLerp(r.start, r.end, Eased(r.ease, r.inlineEase, t));
                CallLogged([&] { r.set(v); });
                continue;
            }
            Tween* t = r.owner;
            const size_t entry = r.entry;
            Leave(*t, lane, i);
            CallLogged([&] { t->Step(dt, udt); });
            Settle(*t, entry);
        }
    }

    // After a tween stepped on its own: dropped when done, back into a lane when it can be.
    void Settle(Tween& t, size_t entry) {
        if (!t.IsActive() || t.IsNested()) {
            active[entry].dead = true;
            dirty = true;
        } else if (t.LaneReady() && active[entry].lane < 0) {
            joining = entry;
            t.JoinLane();
        }
    }

    void Step() {
        if (!added.empty()) ownStale = true;
        for (TweenPtr& t : added) active.push_back({std::move(t)});
        added.clear();
        if (ownStale) {
            own.clear();
            for (size_t i = 0; i < active.size(); ++i)
                if (active[i].lane < 0 && !active[i].dead) own.push_back(i);
            ownStale = false;
        }
        const TimeState& ts = world->time();
        stepping = true;
        // Tweens made by callbacks wait for the next frame (they are not in `own` yet).
        ForEachLane([&](auto& lane) {
            lane.visited = 0;
            lane.before = lane.records.size();
        });
        ForEachLane([&](auto& lane) {
            StepLane(lane, ts.deltaTime, ts.unscaledDeltaTime);
            lane.visited = lane.records.size();
        });
        auto stepOwn = [&](size_t i) {
            Entry& e = active[i];
            if (e.lane >= 0 || e.dead || e.skip) return;
            Tween* t = e.tween.get();
            if (t->IsActive()) CallLogged([&] { t->Step(ts.deltaTime, ts.unscaledDeltaTime); });
            Settle(*t, i);
        };
        const size_t n = own.size();
        for (size_t k = 0; k < n; ++k) stepOwn(own[k]);
        for (size_t k = 0; k < late.size(); ++k) stepOwn(late[k]);
        late.clear();
        stepping = false;
        for (size_t i : skipped) active[i].skip = false;
        skipped.clear();
        Compact();
    }

    void Compact() {
        ForEachLane([&](auto& lane) {
            if (!lane.holes) return;
            size_t k = 0;
            for (size_t i = 0; i < lane.records.size(); ++i) {
                auto& r = lane.records[i];
                if (!r.owner) continue;
                if (k != i) lane.records[k] = std::move(r);
                auto& moved = lane.records[k];
                moved.owner->mLane = static_cast<int>(k) * 4 + (moved.owner->mLane % 4);
                active[moved.entry].lane = static_cast<int>(k);
                ++k;
            }
            lane.records.resize(k);
            lane.holes = 0;
        });
        if (!dirty) return;
        dirty = false;
        ownStale = true;
        size_t k = 0;
        for (size_t i = 0; i < active.size(); ++i) {
            if (active[i].dead) continue;
            if (k != i) active[k] = std::move(active[i]);
            const int lane = active[k].lane;
            if (lane >= 0) {
                const int kind = active[k].tween->mLane % 4;
                ForEachLane([&](auto& l) {
                    using T = decltype(l.records.front().start);
                    if (KindOf<T>() == kind) l.records[static_cast<size_t>(lane)].entry = k;
                });
            }
            ++k;
        }
        active.resize(k);
    }

    template <class Fn>
    int ForEach(Fn&& fn) {
        int count = 0;
        std::vector<TweenPtr> all;  // kept alive while their callbacks run
        all.reserve(active.size() + added.size());
        for (const Entry& e : active)
            if (!e.dead) all.push_back(e.tween);
        all.insert(all.end(), added.begin(), added.end());
        for (const TweenPtr& t : all)
            if (t->IsActive() && !t->IsNested() && fn(*t)) ++count;
        return count;
    }

    size_t joining = 0;  // the active entry whose tween is joining a lane
};

namespace {

std::weak_ptr<TweenSet> gSet;
unsigned long long gSerial = 0;

TweenSet* Current(bool create) {
    World* w = World::Current();
    if (!w) return nullptr;
    auto set = gSet.lock();
    if (set && gSerial == w->Serial()) return set.get();
    if (!create) return nullptr;
    set = std::make_shared<TweenSet>();
    set->world = w;
    gSet = set;
    gSerial = w->Serial();
    w->AddHook(FramePhase::Tweens, [set] { set->Step(); });
    // Tweens hold callbacks into scripts and objects: they go before the objects do.
    TweenSet* raw = set.get();
    w->app().quitting.Add([raw] {
        raw->ClearLanes();
        raw->active.clear();
        raw->added.clear();
    });
    return raw;
}

}  // namespace

void TweenLane::Leave(const Tween& t) {
    TweenSet* s = Current(false);
    if (!s) {
        t.mLane = -1;
        return;
    }
    s->Leave(t);
}

double TweenLane::Elapsed(const Tween& t) {
    TweenSet* s = Current(false);
    return s ? s->ElapsedOf(t) : t.mElapsed;
}

template <class T>
static void JoinSet(Tween& t, const T& start, const T& end, const std::function<void(T)>& set) {
    if (TweenSet* s = Current(false); s && s->stepping && !t.InLane()) s->Join(t, s->joining, start, end, set);
}
void TweenLane::Join(Tween& t, float start, float end, const std::function<void(float)>& set) {
    JoinSet(t, start, end, set);
}
void TweenLane::Join(Tween& t, Vector2 start, Vector2 end, const std::function<void(Vector2)>& set) {
    JoinSet(t, start, end, set);
}
void TweenLane::Join(Tween& t, Vector3 start, Vector3 end, const std::function<void(Vector3)>& set) {
    JoinSet(t, start, end, set);
}
void TweenLane::Join(Tween& t, Color start, Color end, const std::function<void(Color)>& set) {
    JoinSet(t, start, end, set);
}

namespace {

template <class P>
P Added(P t) {
    Tweens::Add(t);
    return t;
}

}  // namespace

void Tweens::Add(const TweenPtr& t) {
    if (!t) return;
    if (TweenSet* s = Current(true)) s->added.push_back(t);
}

std::shared_ptr<ValueTween<float>> Tweens::To(ValueTween<float>::Getter get, ValueTween<float>::Setter set,
                                              float end, float duration) {
    return Added(std::make_shared<ValueTween<float>>(std::move(get), std::move(set), end, duration));
}
std::shared_ptr<ValueTween<Vector2>> Tweens::To(ValueTween<Vector2>::Getter get, ValueTween<Vector2>::Setter set,
                                                Vector2 end, float duration) {
    return Added(std::make_shared<ValueTween<Vector2>>(std::move(get), std::move(set), end, duration));
}
std::shared_ptr<ValueTween<Vector3>> Tweens::To(ValueTween<Vector3>::Getter get, ValueTween<Vector3>::Setter set,
                                                Vector3 end, float duration) {
    return Added(std::make_shared<ValueTween<Vector3>>(std::move(get), std::move(set), end, duration));
}
std::shared_ptr<ValueTween<Color>> Tweens::To(ValueTween<Color>::Getter get, ValueTween<Color>::Setter set,
                                              Color end, float duration) {
    return Added(std::make_shared<ValueTween<Color>>(std::move(get), std::move(set), end, duration));
}
std::shared_ptr<PathTween> Tweens::Path(PathTween::Getter get, PathTween::Setter set, std::vector<Vector3> waypoints,
                                        float duration) {
    return Added(std::make_shared<PathTween>(std::move(get), std::move(set), std::move(waypoints), duration));
}
std::shared_ptr<Sequence> Tweens::NewSequence() { return Added(std::make_shared<Sequence>()); }

template <class P>
static P Targeted(P t, Object* target) {
    t->SetTarget(target);
    return t;
}

std::shared_ptr<ValueTween<Vector3>> Tweens::Move(Transform* t, Vector3 end, float duration) {
    return Targeted(To([t] { return t->position(); }, [t](Vector3 v) { t->SetPosition(v); }, end, duration), t);
}
std::shared_ptr<ValueTween<Vector3>> Tweens::LocalMove(Transform* t, Vector3 end, float duration) {
    return Targeted(To([t] { return t->localPosition(); }, [t](Vector3 v) { t->SetLocalPosition(v); }, end, duration),
                    t);
}
std::shared_ptr<ValueTween<Vector3>> Tweens::Scale(Transform* t, Vector3 end, float duration) {
    return Targeted(To([t] { return t->localScale(); }, [t](Vector3 v) { t->SetLocalScale(v); }, end, duration), t);
}
std::shared_ptr<ValueTween<Vector3>> Tweens::Scale(Transform* t, float end, float duration) {
    return Scale(t, Vector3{end, end, end}, duration);
}
std::shared_ptr<ValueTween<Vector3>> Tweens::LocalRotate(Transform* t, Vector3 endEuler, float duration) {
    return Targeted(
        To([t] { return t->localEulerAngles(); }, [t](Vector3 v) { t->SetLocalEulerAngles(v); }, endEuler, duration),
        t);
}
std::shared_ptr<ValueTween<Vector2>> Tweens::AnchorPos(RectTransform* t, Vector2 end, float duration) {
    return Targeted(
        To([t] { return t->anchoredPosition(); }, [t](Vector2 v) { t->SetAnchoredPosition(v); }, end, duration), t);
}
std::shared_ptr<PathTween> Tweens::PathMove(Transform* t, std::vector<Vector3> waypoints, float duration) {
    return Targeted(Path([t] { return t->position(); }, [t](Vector3 v) { t->SetPosition(v); }, std::move(waypoints),
                         duration),
                    t);
}
std::shared_ptr<PathTween> Tweens::LocalPathMove(Transform* t, std::vector<Vector3> waypoints, float duration) {
    return Targeted(Path([t] { return t->localPosition(); }, [t](Vector3 v) { t->SetLocalPosition(v); },
                         std::move(waypoints), duration),
                    t);
}
std::shared_ptr<ValueTween<Color>> Tweens::ColorTo(Graphic* g, Color end, float duration) {
    return Targeted(To([g] { return g->color(); }, [g](Color c) { g->SetColor(c); }, end, duration), g);
}
std::shared_ptr<ValueTween<float>> Tweens::Fade(Graphic* g, float endAlpha, float duration) {
    return Targeted(To([g] { return g->color().a; },
                       [g](float a) {
                           Color c = g->color();
                           c.a = a;
                           g->SetColor(c);
                       },
                       endAlpha, duration),
                    g);
}
std::shared_ptr<ValueTween<float>> Tweens::FillAmount(Image* image, float end, float duration) {
    return Targeted(
        To([image] { return image->fillAmount(); }, [image](float v) { image->SetFillAmount(v); }, end, duration),
        image);
}

template <class Match, class Act>
static int Each(Match&& match, Act&& act) {
    TweenSet* s = Current(false);
    if (!s) return 0;
    return s->ForEach([&](Tween& t) {
        if (!match(t)) return false;
        act(t);
        return true;
    });
}
static auto ByTarget(const Object* target) {
    return [target](const Tween& t) { return t.target() == target; };
}
static auto ById(const std::string& id) {
    return [&id](const Tween& t) { return t.id() == id; };
}

int Tweens::Kill(const Object* target, bool complete) {
    return Each(ByTarget(target), [&](Tween& t) { t.Kill(complete); });
}
int Tweens::Kill(const std::string& id, bool complete) {
    return Each(ById(id), [&](Tween& t) { t.Kill(complete); });
}
int Tweens::Restart(const Object* target, bool includeDelay) {
    return Each(ByTarget(target), [&](Tween& t) { t.Restart(includeDelay); });
}
int Tweens::Restart(const std::string& id, bool includeDelay) {
    return Each(ById(id), [&](Tween& t) { t.Restart(includeDelay); });
}
int Tweens::Restart(const Object* target, const std::string& id, bool includeDelay) {
    return Each([&](const Tween& t) { return t.target() == target && t.id() == id; },
                [&](Tween& t) { t.Restart(includeDelay); });
}
int Tweens::Complete(const Object* target) {
    return Each(ByTarget(target), [](Tween& t) { t.Complete(); });
}
int Tweens::Pause(const Object* target) {
    return Each(ByTarget(target), [](Tween& t) { t.Pause(); });
}
int Tweens::Play(const Object* target) {
    return Each(ByTarget(target), [](Tween& t) { t.Play(); });
}
int Tweens::KillAll(bool complete) {
    return Each([](const Tween&) { return true; }, [&](Tween& t) { t.Kill(complete); });
}
int Tweens::ActiveCount() {
    return Each([](const Tween&) { return true; }, [](Tween&) {});
}

}  // namespace Engine
