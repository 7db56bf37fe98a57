#include "platform/skeleton/AnimationState.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

const std::string kNoName;

// The key values at time t (clamped to the keys), `N` values per key.
template <int N>
inline void Sample(const Timeline& tl, float t, float* out) {
    const float* ts = tl.times.data();
    const size_t n = tl.times.size();
    if (n == 0) return;
    const float* vs = tl.values.data();
    if (t <= ts[0]) {
        for (int i = 0; i < N; ++i) out[i] = vs[i];
        return;
    }
    if (t >= ts[n - 1]) {
        for (int i = 0; i < N; ++i) out[i] = vs[(n - 1) * N + i];
        return;
    }
    // The first key after t: few keys are scanned, many searched.
    size_t hi = 1;
    if (n <= 8) {
        while (ts[hi] <= t) ++hi;
    } else {
        hi = static_cast<size_t>(std::upper_bound(ts, ts + n, t) - ts);
    }
    const size_t lo = hi - 1;
    const float u = (t - ts[lo]) / (ts[hi] - ts[lo]);
    for (int i = 0; i < N; ++i) out[i] = vs[lo * N + i] + (vs[hi * N + i] - vs[lo * N + i]) * u;
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Writes one animation at `time` with weight `alpha` over what the skeleton holds.
void ApplyClip(const SkeletonClip& clip, float time, float alpha, Skeleton& sk) {
    for (const Timeline& tl : clip.timelines) {
        float v[4] = {0, 0, 0, 0};
        switch (tl.kind) {
            case Timeline::Kind::Rotate: {
                Bone& b = sk.bones()[tl.target];
                Sample<1>(tl, time, v);
                b.rotation = Lerp(b.rotation, b.data->rotation + v[0], alpha);
                break;
            }
            case Timeline::Kind::Translate: {
                Bone& b = sk.bones()[tl.target];
                Sample<2>(tl, time, v);
                b.x = Lerp(b.x, b.data->x + v[0], alpha);
                b.y = Lerp(b.y, b.data->y + v[1], alpha);
                break;
            }
            case Timeline::Kind::Scale: {
                Bone& b = sk.bones()[tl.target];
                Sample<2>(tl, time, v);
                b.scaleX = Lerp(b.scaleX, b.data->scaleX * v[0], alpha);
                b.scaleY = Lerp(b.scaleY, b.data->scaleY * v[1], alpha);
                break;
            }
            case Timeline::Kind::Color: {
                Slot& s = sk.slots()[tl.target];
                Sample<4>(tl, time, v);
                s.color = Color{Lerp(s.color.r, v[0], alpha), Lerp(s.color.g, v[1], alpha),
                                Lerp(s.color.b, v[2], alpha), Lerp(s.color.a, v[3], alpha)};
                break;
            }
            case Timeline::Kind::Attachment: {
                if (alpha < 0.5f || tl.times.empty() || time < tl.times.front()) break;
                const size_t k = static_cast<size_t>(std::upper_bound(tl.times.begin(), tl.times.end(), time) -
                                                     tl.times.begin()) - 1;
                const std::string& att = tl.names[k];
                sk.slots()[tl.target].attachment = att.empty() ? nullptr : sk.data().FindAttachment(tl.target, att);
                break;
            }
            case Timeline::Kind::Event: break;
        }
    }
}

// Per timeline of `from`: whether `to` keys the same property.
std::vector<char> SharedTimelines(const SkeletonClip& from, const SkeletonClip& to) {
    std::vector<char> shared;
    shared.reserve(from.timelines.size());
    for (const Timeline& tl : from.timelines)
        shared.push_back(std::any_of(to.timelines.begin(), to.timelines.end(), [&](const Timeline& o) {
            return o.kind == tl.kind && o.target == tl.target;
        }));
    return shared;
}

// Bones the old entry moved but the new one does not go back towards the setup pose.
void FadeOut(const SkeletonClip& from, const std::vector<char>& shared, float alpha, Skeleton& sk) {
    for (size_t i = 0; i < from.timelines.size(); ++i) {
        const Timeline& tl = from.timelines[i];
        if (shared[i]) continue;
        switch (tl.kind) {
            case Timeline::Kind::Rotate: {
                Bone& b = sk.bones()[tl.target];
                b.rotation = Lerp(b.rotation, b.data->rotation, alpha);
                break;
            }
            case Timeline::Kind::Translate: {
                Bone& b = sk.bones()[tl.target];
                b.x = Lerp(b.x, b.data->x, alpha);
                b.y = Lerp(b.y, b.data->y, alpha);
                break;
            }
            case Timeline::Kind::Scale: {
                Bone& b = sk.bones()[tl.target];
                b.scaleX = Lerp(b.scaleX, b.data->scaleX, alpha);
                b.scaleY = Lerp(b.scaleY, b.data->scaleY, alpha);
                break;
            }
            default: break;
        }
    }
}

}  // namespace

const std::string& TrackEntry::name() const { return animation ? animation->name : kNoName; }

float TrackEntry::AnimationTime() const {
    const float d = duration();
    if (!(d > 0)) return 0;
    return loop ? std::fmod(trackTime, d) : std::min(trackTime, d);
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data, float mix)
    : defaultMix(mix), mData(std::move(data)) {}

void AnimationState::SetMix(const std::string& from, const std::string& to, float seconds) {
    mMix[{from, to}] = seconds;
}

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
    if (auto h = (*keep).*which) h(*keep);
    if (auto h = this->*global) h(*keep);
}

void AnimationState::FireEnd(const std::shared_ptr<TrackEntry>& e) {
    if (!e || e->ended) return;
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
        e->sharedWithFrom.clear();
        e->mixDuration = GetMix(old->name(), e->name());
        old->next.reset();
        if (e->mixDuration > 0) e->mixingFrom = old;
    }
    mTracks[track] = e;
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
    e->delay = delay > 0 ? delay : last->duration();
    last->next = e;
    return e.get();
}

void AnimationState::ClearTrack(int track) {
    if (track < 0 || track >= static_cast<int>(mTracks.size()) || !mTracks[track]) return;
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
        dt = -e->delay;
        e->delay = 0;
    }
    if (!e->started) {
        e->started = true;
        Fire(&TrackEntry::Start, &AnimationState::Start, e);
        if (mTracks[track] != e) return;
    }
    const float step = dt * e->timeScale;
    const float from = e->trackTime, to = from + step;
    e->trackTime = to;
    if (e->mixingFrom) {
        e->mixTime += dt;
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
        const long long first = static_cast<long long>(std::floor(from / d));
        const long long last = static_cast<long long>(std::floor(to / d));
        for (long long k = first; k <= last; ++k) {
            const float start = static_cast<float>(k) * d;
            const float lo = std::max(from, start) - start, hi = std::min(to, start + d) - start;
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
        if (from < d && to >= d) {
            Fire(&TrackEntry::Complete, &AnimationState::Complete, e);
            if (mTracks[track] != e) return;
        }
        if (!(d > 0) && from == 0) {
            Fire(&TrackEntry::Complete, &AnimationState::Complete, e);
            if (mTracks[track] != e) return;
        }
    }
    // The queued entry takes over once this one has played up to its delay.
    if (e->next && e->trackTime >= e->next->delay) {
        std::shared_ptr<TrackEntry> n = e->next;
        const float overflow = e->trackTime - n->delay;
        e->next.reset();
        n->delay = 0;
        StartEntry(track, n);
        if (mTracks[track] == n) Advance(track, overflow);
    }
}

void AnimationState::Update(float dt) {
    for (int i = 0; i < static_cast<int>(mTracks.size()); ++i) Advance(i, dt);
}

void AnimationState::Apply(Skeleton& skeleton) const {
    skeleton.SetBonesToSetupPose();
    for (const auto& e : mTracks) {
        if (!e || !e->animation || !e->started) continue;
        if (e->mixingFrom && e->mixingFrom->animation && e->mixDuration > 0) {
            const float a = std::clamp(e->mixTime / e->mixDuration, 0.f, 1.f);
            ApplyClip(*e->mixingFrom->animation, e->mixingFrom->AnimationTime(), 1, skeleton);
            if (e->sharedWithFrom.size() != e->mixingFrom->animation->timelines.size())
                e->sharedWithFrom = SharedTimelines(*e->mixingFrom->animation, *e->animation);
            FadeOut(*e->mixingFrom->animation, e->sharedWithFrom, a, skeleton);
            ApplyClip(*e->animation, e->AnimationTime(), a, skeleton);
        } else {
            ApplyClip(*e->animation, e->AnimationTime(), 1, skeleton);
        }
    }
}

}  // namespace Engine
