/*
 * Plays named clips on a game object and fires the events that playback passes. Awake turns the
 * configured clips into states, Play enables one of them, and LateUpdate advances the enabled
 * states by sampling the clip and then sending its events. mStates and mPlays are parallel
 * vectors, so they must grow together and keep the same order. Event timing works on elapsed time
 * that is never wrapped, while a state's time is the position inside the clip.
 */
#include "platform/anim/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace Engine {

void FireClipEvents(const AnimationClip& clip, GameObject* go, double from, double to, bool fresh, bool looping) {
    if (clip.events().empty()) return;
    // A copy: a receiver may add events to this clip.
    const std::vector<AnimationEvent> events = clip.events();
    FireClipEvents(events, clip.length(), go, from, to, fresh, looping);
}

// Covers the window from < time <= to, closed at the lower end only on a fresh start, so
// consecutive frames neither skip nor repeat an event. Within one pass events fire in list order,
// not sorted here.
void FireClipEvents(const std::vector<AnimationEvent>& events, double length, GameObject* go, double from, double to,
                    bool fresh, bool looping) {
    const double len = length;
    if (events.empty() || to < from) return;
    // A receiver may destroy the object; the remaining events are then dropped.
    Ref<GameObject> alive(go);
    auto fireBetween = [&](double lo, double hi, bool includeLo) {
        for (const AnimationEvent& e : events) {
            if (!alive) return;
            if ((includeLo ? e.time >= lo : e.time > lo) && e.time <= hi) AnimationClip::SendEvent(go, e);
        }
    };
    if (!looping || !(len > 0)) {
        // The window stops at the clip's end. A ClampForever play keeps counting, so with length 2
        // and from 2.5 the window is empty and nothing fires.
        const double hi = len > 0 ? std::min(to, len) : to;
        if (from <= hi) fireBetween(from, hi, fresh);
        return;
    }
    // Splits the window by loop. With length 2, from 1.5 and to 4.5, the passes in clip time are
    // 1.5 to 2, 0 to 2 and 0 to 0.5, so events at 0 and at the end both fire at each crossing.
    const long long first = static_cast<long long>(std::floor(from / len));
    const long long last = static_cast<long long>(std::floor(to / len));
    for (long long k = first; k <= last && alive; ++k) {
        const double start = static_cast<double>(k) * len;
        const double lo = std::max(from, start), hi = std::min(to, start + len);
        // A window ending exactly on a loop's start fires that loop's events at 0 now; the next
        // window begins there with start == from and leaves them out.
        const bool newLoop = start > from || (fresh && start == from);
        if (hi < lo || (hi == lo && !newLoop && !(fresh && k == first))) continue;
        fireBetween(lo - start, hi - start, newLoop || (fresh && k == first));
    }
}

void Animation::AddClip(AnimationClip* clip, const std::string& name) {
    if (!clip) return;
    // A known name only swaps the clip; time, wrap mode and enabled flag stay.
    for (auto& s : mStates)
        if (s.name == name) {
            s.clip = clip;
            return;
        }
    AnimationClipState s;
    s.name = name;
    s.clip = clip;
    // Settled once: a later change to the clip's wrap mode does not reach this state.
    s.wrapMode = clip->wrapMode() != WrapMode::Default ? clip->wrapMode() : mWrapMode;
    mStates.push_back(std::move(s));
    mPlays.emplace_back();
}

AnimationClip* Animation::GetClip(const std::string& name) const {
    for (const auto& s : mStates)
        if (s.name == name) return s.clip.get();
    return nullptr;
}

// The pointer goes stale once AddClip appends a state, because the vector may move.
AnimationClipState* Animation::GetState(const std::string& name) {
    for (auto& s : mStates)
        if (s.name == name) return &s;
    return nullptr;
}

void Animation::Awake() {
    for (const auto& c : mClips)
        if (c) AddClip(c.get(), c->name());
    // Play() finds the default clip by name among the states, so it needs one even when the list
    // omits it.
    if (mClip && !GetState(mClip->name())) AddClip(mClip.get(), mClip->name());
}

void Animation::Start() {
    if (mPlayAutomatically) Play();
}

bool Animation::Play() { return mClip && Play(mClip->name()); }

// Restarts the clip even if it is already playing. An unknown name returns false and leaves the
// current play untouched.
bool Animation::Play(const std::string& name) {
    AnimationClipState* target = GetState(name);
    if (!target || !target->clip) return false;
    for (size_t i = 0; i < mStates.size(); ++i) {
        AnimationClipState& s = mStates[i];
        s.enabled = &s == target;
        if (s.enabled) {
            s.time = 0;
            mPlays[i] = Play_{};
        }
    }
    return true;
}

void Animation::Stop() {
    for (auto& s : mStates) {
        s.enabled = false;
        s.time = 0;
    }
}

void Animation::Stop(const std::string& name) {
    if (AnimationClipState* s = GetState(name)) {
        s->enabled = false;
        s->time = 0;
    }
}

bool Animation::IsPlaying(const std::string& name) const {
    for (const auto& s : mStates)
        if (s.name == name) return s.enabled;
    return false;
}

bool Animation::isPlaying() const {
    return std::any_of(mStates.begin(), mStates.end(), [](const AnimationClipState& s) { return s.enabled; });
}

void Animation::Advance(AnimationClipState& s, Play_& p, double dt) {
    AnimationClip* clip = s.clip.get();
    if (!clip) {
        s.enabled = false;
        return;
    }
    const double len = clip->length();
    const double from = p.elapsed;
    // A negative speed holds the clip still; time never runs backwards.
    const double to = from + std::max(0.0, dt * s.speed);
    const bool looping = s.wrapMode == WrapMode::Loop || s.wrapMode == WrapMode::PingPong;
    p.elapsed = to;
    double local = to;
    bool ended = false;
    if (len > 0) {
        if (s.wrapMode == WrapMode::Loop) local = std::fmod(to, len);
        else if (s.wrapMode == WrapMode::PingPong) {
            // Folds time over twice the length: with length 2, 3 seconds gives 1 on the way back
            // and 5 seconds gives 1 going forward.
            const double m = std::fmod(to, 2 * len);
            local = m <= len ? m : 2 * len - m;
        } else if (to >= len) {
            local = len;
            ended = s.wrapMode != WrapMode::ClampForever;
        }
    } else {
        local = 0;
        ended = s.wrapMode != WrapMode::ClampForever && !looping;
    }
    // State changes first: a receiver may add clips (moving the states) or destroy this object.
    s.time = static_cast<float>(local);
    const bool fresh = p.fresh;
    p.fresh = false;
    if (ended) s.enabled = false;
    clip->SampleAnimation(gameObject(), static_cast<float>(local));
    // Reset only after sampling, so the object keeps the clip's last pose.
    if (ended) s.time = 0;
    FireClipEvents(*clip, gameObject(), from, to, fresh, looping);
}

void Animation::LateUpdate() {
    const double dt = Time::deltaTime();
    Ref<Animation> self(this);
    for (size_t i = 0; i < mStates.size() && self; ++i)
        if (mStates[i].enabled) Advance(mStates[i], mPlays[i], dt);
}

}  // namespace Engine
