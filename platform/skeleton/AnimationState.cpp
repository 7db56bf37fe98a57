/*
 * Moves animation tracks through time and blends their clips into a skeleton's bones and slots.
 * SetAnimation and AddAnimation put entries on a track or behind its last one; Update advances
 * time, fires events, ends cross-fades and starts queued entries; Apply then turns the resulting
 * times into a pose. Bone keys come from the flat curves that SkeletonData::Prepare builds, with
 * the sampled values cached inside the clip. Handlers run in the middle of Update and may replace
 * the track, so Advance holds a shared pointer and checks the track again after calling them.
 */
#include "platform/skeleton/AnimationState.h"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace Engine {
namespace {

const std::string kNoName;

// The key values at time t (clamped to the keys), `N` values per key; key i's time at ts[i * TS], its values
// from vs[i * VS].
template <int N, int TS, int VS>
inline void SampleKeys(const float* ts, const float* vs, size_t n, float t, float* out) {
    // Leaves `out` untouched without keys, so callers zero it first.
    if (n == 0) return;
    if (t <= ts[0]) {
        for (int i = 0; i < N; ++i) out[i] = vs[i];
        return;
    }
    // Negated so that a NaN time also lands on the last key. Past this point the last key is later
    // than t, which ends the scan below without a bounds check.
    if (!(t < ts[(n - 1) * TS])) {
        for (int i = 0; i < N; ++i) out[i] = vs[(n - 1) * VS + i];
        return;
    }
    // The first key after t: few keys are scanned, many searched.
    size_t hi = 1;
    if (n <= 8) {
        while (ts[hi * TS] <= t) ++hi;
    } else {
        hi = *std::ranges::partition_point(std::views::iota(size_t{1}, n - 1),
                                           [&](size_t i) { return ts[i * TS] <= t; });
    }
    // Now ts[lo] <= t < ts[hi], so the divisor is not zero even where keys share a time. Keys at
    // 0, 1, 1 and 2 sampled at 1 give hi = 3, lo = 2: the later of the equal keys wins.
    const size_t lo = hi - 1;
    // Keys 1 -> 10 and 3 -> 20 at t = 1.5 give u = 0.25 and the value 12.5.
    const float u = (t - ts[lo * TS]) / (ts[hi * TS] - ts[lo * TS]);
    for (int i = 0; i < N; ++i) out[i] = vs[lo * VS + i] + (vs[hi * VS + i] - vs[lo * VS + i]) * u;
}

template <int N>
inline void Sample(const Timeline& tl, float t, float* out) {
    SampleKeys<N, 1, N>(tl.times.data(), tl.values.data(), tl.times.size(), t, out);
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The bone values sampled timeline values pose over the setup bone `s`, in place.
void RotateTarget(const BoneData& s, float* v) { v[0] = s.rotation + v[0]; }

// Keys are offsets: setup x 10 and key 5 give 15.
void TranslateTarget(const BoneData& s, float* v) {
    v[0] = s.x + v[0];
    v[1] = s.y + v[1];
}

// Keys are factors on the setup scale: setup 2 and key 1.5 give 3.
void ScaleTarget(const BoneData& s, float* v) {
    v[0] = s.scaleX * v[0];
    v[1] = s.scaleY * v[1];
}

// Moves a bone towards the values `t` by `alpha`.
void Rotate(Bone& b, const float* t, float alpha) { b.rotation = Lerp(b.rotation, t[0], alpha); }

void Translate(Bone& b, const float* t, float alpha) {
    b.x = Lerp(b.x, t[0], alpha);
    b.y = Lerp(b.y, t[1], alpha);
}

void Scale(Bone& b, const float* t, float alpha) {
    b.scaleX = Lerp(b.scaleX, t[0], alpha);
    b.scaleY = Lerp(b.scaleY, t[1], alpha);
}

template <int N, void (*Target)(const BoneData&, float*), void (*Set)(Bone&, const float*, float)>
void ApplyBoneTimeline(const Timeline& tl, float time, float alpha, Skeleton& sk) {
    float v[N] = {};
    Sample<N>(tl, time, v);
    Bone& b = sk.bones()[tl.target];
    Target(*b.data, v);
    Set(b, v, alpha);
}

// Writes one timeline at `time` with weight `alpha` over what the skeleton holds.
void ApplyTimeline(const Timeline& tl, float time, float alpha, Skeleton& sk) {
    float v[4] = {0, 0, 0, 0};
    switch (tl.kind) {
        case Timeline::Kind::Rotate: ApplyBoneTimeline<1, RotateTarget, Rotate>(tl, time, alpha, sk); break;
        case Timeline::Kind::Translate: ApplyBoneTimeline<2, TranslateTarget, Translate>(tl, time, alpha, sk); break;
        case Timeline::Kind::Scale: ApplyBoneTimeline<2, ScaleTarget, Scale>(tl, time, alpha, sk); break;
        case Timeline::Kind::Color: {
            Slot& s = sk.slots()[tl.target];
            // Colour keys are absolute and replace the setup colour, unlike bone keys, which build
            // on the setup pose.
            Sample<4>(tl, time, v);
            s.color = Color{Lerp(s.color.r, v[0], alpha), Lerp(s.color.g, v[1], alpha),
                            Lerp(s.color.b, v[2], alpha), Lerp(s.color.a, v[3], alpha)};
            break;
        }
        case Timeline::Kind::Attachment: {
            // A name cannot be blended, so it switches at half weight: in a cross-fade the old
            // attachment stays until the mix reaches 0.5. Before the first key the slot keeps what
            // it has.
            if (alpha < 0.5f || tl.times.empty() || time < tl.times.front()) break;
            // With times in ascending order this picks the last key at or before `time`. Keys at
            // 0, 1, 2 and time 1 give bound 2 and k = 1; the test above keeps the bound from being
            // 0.
            const size_t k = static_cast<size_t>(std::upper_bound(tl.times.begin(), tl.times.end(), time) -
                                                 tl.times.begin()) - 1;
            const std::string& att = tl.names[k];
            sk.slots()[tl.target].attachment = att.empty() ? nullptr : sk.data().FindAttachment(tl.target, att);
            break;
        }
        case Timeline::Kind::Event: break;
    }
}

// One kind's bone curves sampled at `time` into the bone values they pose over `setup`, `N` per curve; returns
// the end of what it wrote.
template <int N, void (*Target)(const BoneData&, float*)>
inline float* SampleCurves(const std::vector<BoneCurve>& curves, const std::vector<float>& keys, float time,
                           const BoneData* setup, float* out) {
    const float* rows = keys.data();
    for (const BoneCurve& c : curves) {
        // The buffer may still hold the last sample, and SampleKeys writes nothing for a curve
        // without keys.
        for (int i = 0; i < N; ++i) out[i] = 0;
        // `first` counts floats, not keys. Each row is a time followed by N values, so times start
        // at k and values at k + 1, both N + 1 apart.
        const float* k = rows + c.first;
        SampleKeys<N, N + 1, N + 1>(k, k + 1, static_cast<size_t>(c.count), time, out);
        Target(setup[c.bone], out);
        out += N;
    }
    return out;
}

// One kind's posed values (`N` per curve) written to the bones by `Set`; returns the values after them.
template <int N, void (*Set)(Bone&, const float*, float)>
inline const float* SetCurves(const std::vector<BoneCurve>& curves, const float* v, float alpha, Bone* bones) {
    for (const BoneCurve& c : curves) {
        Set(bones[c.bone], v, alpha);
        v += N;
    }
    return v;
}

// The bone values a prepared clip poses at `time` over `setup` (curves in kind order), sampled once per time.
const float* Posed(const BoneCurves& c, float time, const BoneData* setup) {
    // The cache lives in the clip, so users of one clip at the same time value share a sampling.
    // It is written through a const reference: calls that share a clip must not run in parallel,
    // and sampling at another time overwrites the values returned before.
    if (!(c.sampledAt == time) || c.sampledFor != setup) {
        c.sampled.resize(c.rotate.size() + 2 * (c.translate.size() + c.scale.size()));
        float* out = SampleCurves<1, RotateTarget>(c.rotate, c.rotateKeys, time, setup, c.sampled.data());
        out = SampleCurves<2, TranslateTarget>(c.translate, c.translateKeys, time, setup, out);
        SampleCurves<2, ScaleTarget>(c.scale, c.scaleKeys, time, setup, out);
        c.sampledAt = time;
        c.sampledFor = setup;
    }
    return c.sampled.data();
}

void ApplySlotTimelines(const SkeletonClip& clip, float time, float alpha, Skeleton& sk) {
    for (const int i : clip.curves.slotTimelines)
        ApplyTimeline(clip.timelines[static_cast<size_t>(i)], time, alpha, sk);
}

// Writes one animation at `time` with weight `alpha` over what the skeleton holds: bone timelines by kind from
// the prepared curves, the others one by one.
void ApplyClip(const SkeletonClip& clip, float time, float alpha, Skeleton& sk) {
    const BoneCurves& c = clip.curves;
    if (!c.ready) {
        for (const Timeline& tl : clip.timelines) ApplyTimeline(tl, time, alpha, sk);
        return;
    }
    Bone* bones = sk.bones().data();
    // The kinds must come in the order Posed wrote them, because each call returns where the next
    // kind's values begin.
    const float* v = SetCurves<1, Rotate>(c.rotate, Posed(c, time, sk.data().bones.data()), alpha, bones);
    v = SetCurves<2, Translate>(c.translate, v, alpha, bones);
    SetCurves<2, Scale>(c.scale, v, alpha, bones);
    ApplySlotTimelines(clip, time, alpha, sk);
}

// Whether two different prepared clips key the same bone properties in the same curve order.
bool SameBoneCurves(const SkeletonClip& x, const SkeletonClip& y) {
    const auto same = [](const std::vector<BoneCurve>& p, const std::vector<BoneCurve>& q) {
        return std::equal(p.begin(), p.end(), q.begin(), q.end(),
                          [](const BoneCurve& l, const BoneCurve& r) { return l.bone == r.bone; });
    };
    const BoneCurves &a = x.curves, &b = y.curves;
    // The clips must differ because Posed keeps one buffer per clip: sampling one clip at two
    // times would leave both pointers on the later values.
    return &x != &y && a.ready && b.ready && same(a.rotate, b.rotate) && same(a.translate, b.translate) &&
           same(a.scale, b.scale);
}

// One kind's cross-fade over shared curves: each property takes `from`'s value, then moves towards `to`'s by
// `alpha` (what applying the two clips one after the other gives).
template <int N, void (*Set)(Bone&, const float*, float)>
inline void MixCurves(const std::vector<BoneCurve>& curves, const float*& from, const float*& to, float alpha,
                      Bone* bones) {
    for (const BoneCurve& c : curves) {
        Bone& b = bones[c.bone];
        // With from 10, to 30 and alpha 0.25 the bone ends at 15.
        Set(b, from, 1);
        Set(b, to, alpha);
        from += N;
        to += N;
    }
}

// Applies `from` at `fromTime` fully, then `to` at `toTime` by `alpha`, for clips with SameBoneCurves.
void MixClips(const SkeletonClip& from, float fromTime, const SkeletonClip& to, float toTime, float alpha,
              Skeleton& sk) {
    const BoneData* setup = sk.data().bones.data();
    const float* f = Posed(from.curves, fromTime, setup);
    const float* t = Posed(to.curves, toTime, setup);
    Bone* bones = sk.bones().data();
    const BoneCurves& c = to.curves;
    MixCurves<1, Rotate>(c.rotate, f, t, alpha, bones);
    MixCurves<2, Translate>(c.translate, f, t, alpha, bones);
    MixCurves<2, Scale>(c.scale, f, t, alpha, bones);
    ApplySlotTimelines(from, fromTime, 1, sk);
    ApplySlotTimelines(to, toTime, alpha, sk);
}

// The bone timelines of `from` whose property `to` does not key.
std::vector<int> UnsharedTimelines(const SkeletonClip& from, const SkeletonClip& to) {
    std::vector<int> unshared;
    for (size_t i = 0; i < from.timelines.size(); ++i) {
        const Timeline& tl = from.timelines[i];
        if (tl.kind != Timeline::Kind::Rotate && tl.kind != Timeline::Kind::Translate &&
            tl.kind != Timeline::Kind::Scale)
            continue;
        if (std::none_of(to.timelines.begin(), to.timelines.end(),
                         [&](const Timeline& o) { return o.kind == tl.kind && o.target == tl.target; }))
            unshared.push_back(static_cast<int>(i));
    }
    return unshared;
}

// Bones the old entry moved but the new one does not go back towards the setup pose.
void FadeOut(const SkeletonClip& from, const std::vector<int>& unshared, float alpha, Skeleton& sk) {
    // Runs after `from` was applied at full weight. Without it these bones would hold the old pose
    // for the whole mix and jump to the setup pose when it ends.
    for (const int i : unshared) {
        const Timeline& tl = from.timelines[static_cast<size_t>(i)];
        Bone& b = sk.bones()[tl.target];
        switch (tl.kind) {
            case Timeline::Kind::Rotate: b.rotation = Lerp(b.rotation, b.data->rotation, alpha); break;
            case Timeline::Kind::Translate:
                b.x = Lerp(b.x, b.data->x, alpha);
                b.y = Lerp(b.y, b.data->y, alpha);
                break;
            case Timeline::Kind::Scale:
                b.scaleX = Lerp(b.scaleX, b.data->scaleX, alpha);
                b.scaleY = Lerp(b.scaleY, b.data->scaleY, alpha);
                break;
            default: break;
        }
    }
}

}  // namespace

const std::string& TrackEntry::name() const { return animation ? animation->name : kNoName; }

float TrackEntry::AnimationTime() const {
    const float d = duration();
    if (!(d > 0)) return 0;
    // trackTime itself is not wrapped: at 2.5 with a duration of 1 a loop shows 0.5, and an entry
    // that does not loop shows 1.
    return loop ? std::fmod(trackTime, d) : std::min(trackTime, d);
}

// Entries point straight at clips inside the data, so sharing its ownership keeps those pointers
// valid.
AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data, float mix)
    : defaultMix(mix), mData(std::move(data)) {}

void AnimationState::SetMix(const std::string& from, const std::string& to, float seconds) {
    mMix[{from, to}] = seconds;
}

// Pairs are directional: a mix set for (a, b) does not apply to (b, a).
float AnimationState::GetMix(const std::string& from, const std::string& to) const {
    auto it = mMix.find({from, to});
    return it != mMix.end() ? it->second : defaultMix;
}

std::shared_ptr<TrackEntry> AnimationState::NewEntry(int track, const SkeletonClip* clip, bool loop) {
    auto e = std::make_shared<TrackEntry>();
    e->trackIndex = track;
    e->animation = clip;
    e->loop = loop;
    return e;
}

void AnimationState::Fire(const TrackEntry::Handler TrackEntry::*which,
                          const TrackEntry::Handler AnimationState::*global, const std::shared_ptr<TrackEntry>& e) {
    std::shared_ptr<TrackEntry> keep = e;  // a handler may replace the track
    // The handler is copied before the call, so it may reassign itself while running. The entry's
    // own handler comes before the state-wide one.
    if (auto h = (*keep).*which) h(*keep);
    if (auto h = this->*global) h(*keep);
}

void AnimationState::FireEnd(const std::shared_ptr<TrackEntry>& e) {
    if (!e || e->ended) return;
    // Set before firing, so a handler that ends the same entry again cannot cause a second End.
    e->ended = true;
    Fire(&TrackEntry::End, &AnimationState::End, e);
}

TrackEntry* AnimationState::GetCurrent(int track) const {
    return track >= 0 && track < static_cast<int>(mTracks.size()) ? mTracks[track].get() : nullptr;
}

void AnimationState::StartEntry(int track, std::shared_ptr<TrackEntry> e) {
    if (track >= static_cast<int>(mTracks.size())) mTracks.resize(track + 1);
    std::shared_ptr<TrackEntry> old = mTracks[track];
    if (old) {
        // Mix from what shows now; an older mix ends.
        if (old->mixingFrom) {
            FireEnd(old->mixingFrom);
            old->mixingFrom.reset();
        }
        e->fadeFromOnly.clear();
        e->fadeKnown = e->mixSameBones = false;
        e->mixDuration = GetMix(old->name(), e->name());
        // Drops what was queued behind the old entry. On a hand-over Advance has already detached
        // `e`, which brings the rest of the queue in its own `next`.
        old->next.reset();
        if (e->mixDuration > 0) e->mixingFrom = old;
    }
    mTracks[track] = e;
    // Without a mix the old entry is finished at once. Its End fires after the track has changed,
    // so handlers see the new entry.
    if (old && !e->mixingFrom) FireEnd(old);
}

TrackEntry* AnimationState::SetAnimation(int track, const std::string& name, bool loop) {
    const SkeletonClip* clip = mData->FindAnimation(name);
    if (!clip || track < 0) return nullptr;
    auto e = NewEntry(track, clip, loop);
    StartEntry(track, e);
    return e.get();
}

TrackEntry* AnimationState::AddAnimation(int track, const std::string& name, bool loop, float delay) {
    const SkeletonClip* clip = mData->FindAnimation(name);
    if (!clip || track < 0) return nullptr;
    TrackEntry* last = GetCurrent(track);
    if (!last) {
        auto e = NewEntry(track, clip, loop);
        e->delay = std::max(0.f, delay);
        StartEntry(track, e);
        return e.get();
    }
    while (last->next) last = last->next.get();
    auto e = NewEntry(track, clip, loop);
    // Compared with the previous entry's unwrapped trackTime, so after a looping entry of 2
    // seconds the default is one full pass.
    e->delay = delay > 0 ? delay : last->duration();
    last->next = e;
    return e.get();
}

void AnimationState::ClearTrack(int track) {
    if (track < 0 || track >= static_cast<int>(mTracks.size()) || !mTracks[track]) return;
    // Taken off the track before any event, so a handler sees the track empty. Queued entries go
    // without events.
    std::shared_ptr<TrackEntry> e = std::move(mTracks[track]);
    mTracks[track].reset();
    if (e->mixingFrom) FireEnd(e->mixingFrom);
    FireEnd(e);
}

void AnimationState::ClearTracks() {
    for (int i = 0; i < static_cast<int>(mTracks.size()); ++i) ClearTrack(i);
    mTracks.clear();
}

void AnimationState::Advance(int track, float dt) {
    std::shared_ptr<TrackEntry> e = mTracks[track];
    if (!e) return;
    // A first entry with a delay waits before it starts.
    if (!e->started && e->delay > 0) {
        e->delay -= dt;
        if (e->delay > 0) return;
        // Time past the delay still counts: delay 0.1 and dt 0.25 leave 0.15 to play.
        dt = -e->delay;
        e->delay = 0;
    }
    if (!e->started) {
        e->started = true;
        Fire(&TrackEntry::Start, &AnimationState::Start, e);
        if (mTracks[track] != e) return;
    }
    // timeScale affects playback; the start delay and the cross-fade run on unscaled dt.
    const float step = dt * e->timeScale;
    const float from = e->trackTime, to = from + step;
    e->trackTime = to;
    if (e->mixingFrom) {
        e->mixTime += dt;
        // The fading entry keeps moving, but its timeline events and completions no longer fire.
        e->mixingFrom->trackTime += dt * e->mixingFrom->timeScale;
        if (e->mixTime >= e->mixDuration) {
            auto old = std::move(e->mixingFrom);
            e->mixingFrom.reset();
            FireEnd(old);
            if (mTracks[track] != e) return;
        }
    }
    // Timeline events and completions between the two times (each loop).
    const float d = e->duration();
    // Fires keys in (lo, hi], or [lo, hi] with includeLo, and returns false once a handler has
    // replaced the entry. The open lower bound stops a key on the border of two updates from
    // firing twice.
    auto fireEvents = [&](float lo, float hi, bool includeLo) {
        for (const int index : e->animation->eventTimelines) {
            const Timeline& tl = e->animation->timelines[static_cast<size_t>(index)];
            for (size_t k = 0; k < tl.times.size(); ++k) {
                const float t = tl.times[k];
                if ((includeLo ? t >= lo : t > lo) && t <= hi) {
                    const EventData& ev = mData->events[tl.events[k]];
                    std::shared_ptr<TrackEntry> keep = e;
                    if (keep->Event) keep->Event(*keep, ev);
                    if (Event) Event(*keep, ev);
                    if (mTracks[track] != e) return false;
                }
            }
        }
        return true;
    };
    if (d > 0 && e->loop) {
        // Walks each pass the step touches. With d = 1, from = 0.75 and to = 2.25, k runs from 0
        // to 2 over the local ranges 0.75-1, 0-1 and 0-0.25, and Complete fires after the first
        // two.
        const long long first = static_cast<long long>(std::floor(from / d));
        const long long last = static_cast<long long>(std::floor(to / d));
        for (long long k = first; k <= last; ++k) {
            const float start = static_cast<float>(k) * d;
            const float lo = std::max(from, start) - start, hi = std::min(to, start + d) - start;
            // A pass that begins within this step includes its key at 0. If a step ends exactly on
            // a border, that key fires then, and the next step leaves it out because start equals
            // from.
            const bool fresh = (from == 0 && k == 0) || start > from;
            if (hi < lo) continue;
            if (!fireEvents(lo, hi, fresh)) return;
            if (start + d <= to && start + d > from) {
                Fire(&TrackEntry::Complete, &AnimationState::Complete, e);
                if (mTracks[track] != e) return;
            }
        }
    } else {
        const float hi = std::min(to, d);
        if (from <= hi && !fireEvents(from, hi, from == 0)) return;
        // Holds for the step that crosses the end, so an entry held there does not complete again.
        if (from < d && to >= d) {
            Fire(&TrackEntry::Complete, &AnimationState::Complete, e);
            if (mTracks[track] != e) return;
        }
        // A clip without length cannot cross its end, so it completes on a step that begins at 0.
        if (!(d > 0) && from == 0) {
            Fire(&TrackEntry::Complete, &AnimationState::Complete, e);
            if (mTracks[track] != e) return;
        }
    }
    // The queued entry takes over once this one has played up to its delay.
    if (e->next && e->trackTime >= e->next->delay) {
        std::shared_ptr<TrackEntry> n = e->next;
        // The new entry gets the time beyond its delay: at trackTime 2.1 with delay 2 it starts
        // 0.1 in.
        const float overflow = e->trackTime - n->delay;
        e->next.reset();
        // Cleared because Advance would otherwise wait it out again as a start delay.
        n->delay = 0;
        StartEntry(track, n);
        // Skipped if an End handler put another entry on the track. The recursion lets several
        // short entries pass in one update.
        if (mTracks[track] == n) Advance(track, overflow);
    }
}

void AnimationState::Update(float dt) {
    for (int i = 0; i < static_cast<int>(mTracks.size()); ++i) Advance(i, dt);
}

void AnimationState::Apply(Skeleton& skeleton) const {
    // Slots are not reset, so colours and attachments stay from earlier calls where no timeline
    // writes them.
    skeleton.SetBonesToSetupPose();
    for (const auto& e : mTracks) {
        if (!e || !e->animation || !e->started) continue;
        if (e->mixingFrom && e->mixingFrom->animation && e->mixDuration > 0) {
            const float a = std::clamp(e->mixTime / e->mixDuration, 0.f, 1.f);
            const SkeletonClip &from = *e->mixingFrom->animation, &to = *e->animation;
            // Worked out once per pair of clips; StartEntry clears the flag when a new pair
            // begins.
            if (!e->fadeKnown) {
                e->fadeFromOnly = UnsharedTimelines(from, to);
                e->mixSameBones = SameBoneCurves(from, to);
                e->fadeKnown = true;
            }
            if (e->mixSameBones) {
                MixClips(from, e->mixingFrom->AnimationTime(), to, e->AnimationTime(), a, skeleton);
                continue;
            }
            // The order matters: the old clip goes on at full weight, its unshared bones fade
            // back, and the new clip then blends over the result.
            ApplyClip(from, e->mixingFrom->AnimationTime(), 1, skeleton);
            FadeOut(from, e->fadeFromOnly, a, skeleton);
            ApplyClip(to, e->AnimationTime(), a, skeleton);
        } else {
            ApplyClip(*e->animation, e->AnimationTime(), 1, skeleton);
        }
    }
}

}  // namespace Engine
