/*
 * Keeps the running tweens of the current world, steps them once a frame from a world hook, and
 * offers the factories and bulk operations that scripts call. A new tween waits in `added` until
 * the next step moves it to `active`. There it is stepped on its own until it is ready for a lane,
 * and it returns to its own stepping at each loop end or change. A step runs the lanes first, then
 * the other tweens, and removes finished entries last, so indexes into `active` hold throughout.
 */
#include "platform/anim/Tweens.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"

namespace Engine {

// The tweens of one world. Owned by the world's tween hook, so it ends with the world.
struct TweenSet {
    // Lanes, `own`, `skipped` and `late` refer to entries by index, so during a step an entry is
    // only flagged and its place is kept.
    struct Entry {
        TweenPtr tween;
        int lane = -1;      // record index in its lane, -1 when stepped on its own
        bool skip = false;  // left its lane during this step: already stepped this frame
        bool dead = false;  // killed or nested: dropped after the step
    };
    std::vector<Entry> active;
    // Kept apart from `active` so that a callback making a tween in mid-step can't reallocate the
    // entries being stepped.
    std::vector<TweenPtr> added;
    // Entries not in a lane (rebuilt when a tween joins or leaves one); those that left a lane during this step
    // after it stepped them (not stepped again) and before (stepped on their own after the lanes).
    std::vector<size_t> own, skipped, late;
    bool ownStale = true;
    bool stepping = false, dirty = false;
    World* world = nullptr;
    // Lanes by id, in the order they were made; their keys (one per value and setter type).
    std::vector<std::unique_ptr<TweenLaneBase>> lanes;
    // Parallel to `lanes`: laneKeys[i] belongs to lanes[i], and keys are compared by address.
    std::vector<const void*> laneKeys;
    size_t joining = 0;  // the active entry whose tween is joining a lane

    // The body runs before the members are destroyed, so `active` still keeps alive the owners
    // that the lanes point to.
    ~TweenSet() { ClearLanes(); }

    // Gives each live record's time back to its tween. A tween may outlive the set through a
    // pointer held elsewhere, and its own mElapsed is out of date while it is in a lane.
    void ClearLanes() {
        for (auto& lane : lanes) {
            for (size_t i = 0; i < lane->Count(); ++i) {
                const TweenLaneCommon& c = lane->Common(i);
                if (!c.live) continue;
                Tween* owner = lane->Cold(i).owner;
                owner->mLane = owner->mLaneId = -1;
                owner->mElapsed = c.elapsed;
            }
            lane->Clear();
        }
    }

    // A new lane's id is its index in `lanes`, which lets mLaneId be used directly as an index
    // later. Lanes must therefore never be removed or reordered.
    TweenLaneBase* LaneOf(const void* key, std::unique_ptr<TweenLaneBase> (*make)(int id)) {
        for (size_t i = 0; i < laneKeys.size(); ++i)
            if (laneKeys[i] == key) return lanes[i].get();
        const int id = static_cast<int>(lanes.size());
        lanes.push_back(make(id));
        laneKeys.push_back(key);
        lanes.back()->mSet = this;
        return lanes.back().get();
    }

    // The tween of active entry `joining` becomes the next record of `lane`.
    void Enter(TweenLaneBase& lane, Tween& t, TweenLaneCommon& c, TweenLaneCold& cold) {
        const double d = t.mDuration;
        const int loop = static_cast<int>(std::floor(t.mElapsed / d));
        const double full = t.mLoops < 0 ? std::numeric_limits<double>::infinity() : d * t.mLoops;
        const double doneAt = full - Tween::kEndSlack * std::max(1.0, full);
        c.live = true;
        cold.owner = &t;
        c.life = t.mTargetLife.get();
        cold.ease = t.mEase;
        c.elapsed = t.mElapsed;
        c.loopStart = loop * d;
        // With endless loops doneAt is infinity minus infinity, a NaN. std::min then returns its
        // first argument, so the loop end has to stay first.
        c.until = std::min((loop + 1) * d, doneAt);
        c.duration = t.mDuration;
        cold.entry = joining;
        c.reverse = t.mLoopType == LoopType::Yoyo && loop % 2 == 1;
        c.unscaled = t.mUnscaled;
        c.inlineEase = InlineEase(t.mEase);
        // The record is pushed only after this returns, so the present count is the index it will
        // get.
        t.mLane = static_cast<int>(lane.Count());
        t.mLaneId = lane.id();
        active[joining].lane = t.mLane;
        ownStale = true;
    }

    static uint8_t InlineEase(EaseFunction f) {
        // The order must match the cases of TweenLaneEased: OutQuad at index 2 gives 3. Any other
        // ease gives 0 and is called through its pointer.
        const Ease known[] = {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad};
        for (uint8_t i = 0; i < 4; ++i)
            if (f == GetEaseFunction(known[i])) return static_cast<uint8_t>(i + 1);
        return 0;
    }

    // The record stays behind as a hole, since erasing it would shift the indexes of the others in
    // mid-step; Compact removes it later.
    void Leave(const Tween& t, TweenLaneBase& lane, size_t index) {
        TweenLaneCommon& c = lane.Common(index);
        t.mElapsed = c.elapsed;
        t.mLane = t.mLaneId = -1;
        c.live = false;
        ++lane.holes;
        const size_t entry = lane.Cold(index).entry;
        Entry& e = active[entry];
        e.lane = -1;
        ownStale = true;
        // Decides whether the tween has had its time this frame. With before 5 and visited 3,
        // record 2 is already stepped and record 5 joined after its own step, so both are skipped.
        // Record 4 has not been reached and goes to `late`. Without this split a tween could
        // advance twice in a frame or not at all.
        if (stepping && (index < lane.visited || index >= lane.before)) {
            e.skip = true;
            skipped.push_back(entry);
        } else if (stepping) {
            late.push_back(entry);
        }
    }

    // While a tween is in a lane its current time is in the record, not in mElapsed.
    double ElapsedOf(const Tween& t) {
        return lanes[static_cast<size_t>(t.mLaneId)]->Common(static_cast<size_t>(t.mLane)).elapsed;
    }

    void Leave(const Tween& t) { Leave(t, *lanes[static_cast<size_t>(t.mLaneId)], static_cast<size_t>(t.mLane)); }

    // Record i of `lane` is at a loop end (or lost its target): its tween steps on its own.
    void Hand(TweenLaneBase& lane, size_t i, double dt, double udt) {
        Tween* t = lane.Cold(i).owner;
        const size_t entry = lane.Cold(i).entry;
        // Leaving copies back the time from before this frame, so the tween's own Step adds the
        // delta exactly once. It also marks the entry as skipped, which keeps the later pass from
        // stepping it again.
        Leave(*t, lane, i);
        CallLogged([&] { t->Step(dt, udt); });
        Settle(*t, entry);
    }

    // After a tween stepped on its own: dropped when done, back into a lane when it can be.
    void Settle(Tween& t, size_t entry) {
        // A killed tween is dropped here too: stepOwn settles inactive tweens without stepping
        // them.
        if (!t.IsActive() || t.IsNested()) {
            active[entry].dead = true;
            dirty = true;
        } else if (t.LaneReady() && active[entry].lane < 0) {
            // Enter reads `joining` to link the new record to its entry, so it must be set before
            // JoinLane.
            joining = entry;
            t.JoinLane();
        }
    }

    void Step() {
        if (!added.empty()) ownStale = true;
        for (TweenPtr& t : added) active.push_back({std::move(t)});
        added.clear();
        // Rebuilt before stepping starts. Changes during the step only mark the list stale, so the
        // pass below runs over a fixed list and relies on the entry flags instead.
        if (ownStale) {
            own.clear();
            for (size_t i = 0; i < active.size(); ++i)
                if (active[i].lane < 0 && !active[i].dead) own.push_back(i);
            ownStale = false;
        }
        const TimeState& ts = world->time();
        stepping = true;
        // Tweens made by callbacks wait for the next frame (they are not in `own` yet).
        for (auto& lane : lanes) {
            lane->visited = 0;
            // Records at or beyond this count joined during the step and wait for the next frame.
            lane->before = lane->Count();
        }
        // By index: a setter may make a new lane (stepped from the next frame).
        const size_t laneCount = lanes.size();
        for (size_t k = 0; k < laneCount; ++k) {
            // The reference survives a setter making another lane, because the vector holds
            // pointers and the lane itself doesn't move.
            TweenLaneBase& lane = *lanes[k];
            lane.Step(ts.deltaTime, ts.unscaledDeltaTime);
            lane.visited = lane.Count();
        }
        auto stepOwn = [&](size_t i) {
            Entry& e = active[i];
            // The list may be out of date by now: the tween may have joined a lane, been dropped,
            // or already been stepped before it left one.
            if (e.lane >= 0 || e.dead || e.skip) return;
            Tween* t = e.tween.get();
            if (t->IsActive()) CallLogged([&] { t->Step(ts.deltaTime, ts.unscaledDeltaTime); });
            Settle(*t, i);
        };
        const size_t n = own.size();
        for (size_t k = 0; k < n; ++k) stepOwn(own[k]);
        // These were in a lane when `own` was built, so that pass missed them.
        for (size_t k = 0; k < late.size(); ++k) stepOwn(late[k]);
        late.clear();
        stepping = false;
        // The flags last for one step; left set, they would keep these tweens from being stepped
        // next frame.
        for (size_t i : skipped) active[i].skip = false;
        skipped.clear();
        Compact();
    }

    // Entries and records point at each other by index, and both sides are kept in step. When
    // records close up, Moved rewrites the entry's lane index; when entries close up, the loop
    // below rewrites the record's entry. If entry 1 of three is dead, entry 2 moves to 1 and its
    // record is told so.
    void Compact() {
        for (auto& lane : lanes)
            if (lane->holes) lane->Compact();
        if (!dirty) return;
        dirty = false;
        ownStale = true;
        size_t k = 0;
        for (size_t i = 0; i < active.size(); ++i) {
            if (active[i].dead) continue;
            if (k != i) active[k] = std::move(active[i]);
            const int lane = active[k].lane;
            if (lane >= 0)
                lanes[static_cast<size_t>(active[k].tween->mLaneId)]->Cold(static_cast<size_t>(lane)).entry = k;
            ++k;
        }
        active.resize(k);
    }

    // Runs `fn` on a snapshot that includes tweens still waiting in `added`, and returns how many
    // times it gave true. Tweens made by callbacks meanwhile are not visited.
    template <class Fn>
    int ForEach(Fn&& fn) {
        int count = 0;
        std::vector<TweenPtr> all;  // kept alive while their callbacks run
        all.reserve(active.size() + added.size());
        for (const Entry& e : active)
            if (!e.dead) all.push_back(e.tween);
        all.insert(all.end(), added.begin(), added.end());
        // Activity is tested at each tween's turn, since a callback of an earlier one may have
        // killed it.
        for (const TweenPtr& t : all)
            if (t->IsActive() && !t->IsNested() && fn(*t)) ++count;
        return count;
    }
};

namespace {

// Weak, because the world's hook is the owner; the serial tells a set of another world from the
// current one.
std::weak_ptr<TweenSet> gSet;
unsigned long long gSerial = 0;

// Null without a current world, or when it has no set and `create` is false. Queries pass false so
// that they don't install a hook just to find nothing.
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
        // Lanes go first: their records hold plain pointers to tweens that `active` keeps alive.
        raw->ClearLanes();
        raw->active.clear();
        raw->added.clear();
    });
    return raw;
}

}  // namespace

void TweenLane::Leave(const Tween& t) {
    TweenSet* s = Current(false);
    // With no set there is no record to read, so only the tween's lane indexes are reset.
    if (!s) {
        t.mLane = t.mLaneId = -1;
        return;
    }
    s->Leave(t);
}

double TweenLane::Elapsed(const Tween& t) {
    TweenSet* s = Current(false);
    return s ? s->ElapsedOf(t) : t.mElapsed;
}

// Null outside a step, which makes JoinTweenLane do nothing then; `joining` is meaningful only
// while a step is settling a tween.
TweenLaneBase* TweenLaneBase::Joinable(const void* key, std::unique_ptr<TweenLaneBase> (*make)(int id)) {
    TweenSet* s = Current(false);
    return s && s->stepping ? s->LaneOf(key, make) : nullptr;
}

void TweenLaneBase::Enter(TweenLaneBase& lane, Tween& t, TweenLaneCommon& c, TweenLaneCold& cold) {
    lane.mSet->Enter(lane, t, c, cold);
}

void TweenLaneBase::Hand(size_t i, double dt, double udt) { mSet->Hand(*this, i, dt, udt); }

// Expects the cold data to be at `index` already, as it finds both the owner and the entry through
// it.
void TweenLaneBase::Moved(size_t index) {
    Cold(index).owner->mLane = static_cast<int>(index);
    mSet->active[Cold(index).entry].lane = static_cast<int>(index);
}

namespace {

// Returns the concrete pointer type, so callers keep the typed calls of the tween they asked for.
template <class P>
P Added(P t) {
    Tweens::Add(t);
    return t;
}

}  // namespace

// Without a current world the tween is still returned to the caller of a factory, but nothing
// steps it.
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

// The target is what the bulk operations below compare with, so each shortcut tags its tween with
// the object it drives.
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
// Angles are tweened as a plain Vector3, like a position: going from 350 to 10 passes through 180
// and doesn't wrap over 360.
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
                           // The colour is read afresh at every step, so a change to red, green or
                           // blue made while fading is kept. Setting 0.25 on (1, 0.5, 0, 1) gives
                           // (1, 0.5, 0, 0.25).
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

// Returns the number of tweens matched and acted on, or 0 when the world has no set yet.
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
// Compares pointers, so a tween made by Move is found by its Transform and not by the GameObject
// that holds it, unless SetTarget changed that.
static auto ByTarget(const Object* target) {
    return [target](const Tween& t) { return t.target() == target; };
}
// Holds the id by reference: the matcher must not outlive the string passed in, which holds here
// because Each finishes before the caller returns.
static auto ById(const std::string& id) {
    return [&id](const Tween& t) { return t.id() == id; };
}

// A killed tween's entry stays in `active` until a step settles it, but ForEach passes over it
// from then on.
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
// Counts with an empty action, so tweens added this frame are included and nested ones are not.
int Tweens::ActiveCount() {
    return Each([](const Tween&) { return true; }, [](Tween&) {});
}

}  // namespace Engine
