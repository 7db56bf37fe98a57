#pragma once
// The legacy animation component: clips by name played on its object, sampled after Update, with clip events.
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"

namespace Engine {

// One clip's playback on an Animation.
struct AnimationClipState {
    std::string name;
    Ref<AnimationClip> clip;
    float time = 0, speed = 1, weight = 1;
    WrapMode wrapMode = WrapMode::Default;
    bool enabled = false;
    float length() const { return clip ? clip->length() : 0; }
};

// Fires the events of `clip` whose time the play moved over, from `from` to `to` seconds since it started
// (0 and the end count, once per loop). `fresh`: `from` is the start, so events at it fire too.
void FireClipEvents(const AnimationClip& clip, GameObject* go, double from, double to, bool fresh, bool looping);
// The same over a given copy of events (an animator's bound events).
void FireClipEvents(const std::vector<AnimationEvent>& events, double length, GameObject* go, double from, double to,
                    bool fresh, bool looping);

class Animation : public MonoBehaviour {
public:
    AnimationClip* clip() const { return mClip.get(); }
    void SetClip(AnimationClip* c) { mClip = c; }
    bool playAutomatically() const { return mPlayAutomatically; }
    void SetPlayAutomatically(bool v) { mPlayAutomatically = v; }

    void AddClip(AnimationClip* clip, const std::string& name);
    AnimationClip* GetClip(const std::string& name) const;
    int GetClipCount() const { return static_cast<int>(mStates.size()); }
    AnimationClipState* GetState(const std::string& name);
    // The default clip; false when there is none.
    bool Play();
    // Stops the others and plays `name` from its start.
    bool Play(const std::string& name);
    void Stop();
    void Stop(const std::string& name);
    bool IsPlaying(const std::string& name) const;
    bool isPlaying() const;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    friend void RegisterAnimTypes();
    struct Play_ {
        double elapsed = 0;
        bool fresh = true;
    };
    void Advance(AnimationClipState& s, Play_& p, double dt);

    Ref<AnimationClip> mClip;
    std::vector<Ref<AnimationClip>> mClips;
    bool mPlayAutomatically = true;
    WrapMode mWrapMode = WrapMode::Default;
    std::vector<AnimationClipState> mStates;
    std::vector<Play_> mPlays;
};

}  // namespace Engine
