#pragma once
// Plays skeleton animations on tracks: queued entries, linear cross-fades over the mix time, and the
// start / complete / end / timeline events, each with its TrackEntry.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/skeleton/Skeleton.h"

namespace Engine {

struct TrackEntry {
    using Handler = std::function<void(TrackEntry&)>;
    using EventHandler = std::function<void(TrackEntry&, const EventData&)>;

    int trackIndex = 0;
    const SkeletonClip* animation = nullptr;
    bool loop = false;
    // Seconds into the previous entry at which a queued entry starts.
    float delay = 0;
    float trackTime = 0, timeScale = 1;
    float mixTime = 0, mixDuration = 0;
    std::shared_ptr<TrackEntry> mixingFrom, next;
    Handler Start, Complete, End;
    EventHandler Event;

    const std::string& name() const;
    float duration() const { return animation ? animation->duration : 0; }
    // The animation time shown: wrapped when looping, held at the end otherwise.
    float AnimationTime() const;
    bool started = false, ended = false;
    // While mixing (filled on first use): the old entry's bone timelines this one does not key, faded to the
    // setup pose, and whether both key the same bone properties (then mixed in one pass).
    std::vector<int> fadeFromOnly;
    bool fadeKnown = false, mixSameBones = false;
};

class AnimationState {
public:
    AnimationState(std::shared_ptr<const SkeletonData> data, float defaultMix = 0);
    float defaultMix = 0;
    // Cross-fade seconds for a pair (from, to); defaultMix when not set.
    void SetMix(const std::string& from, const std::string& to, float seconds);
    float GetMix(const std::string& from, const std::string& to) const;

    // Null for an unknown animation name (nothing changes).
    TrackEntry* SetAnimation(int track, const std::string& name, bool loop);
    // After the last queued entry; delay <= 0: when that entry ends.
    TrackEntry* AddAnimation(int track, const std::string& name, bool loop, float delay);
    void ClearTracks();
    void ClearTrack(int track);
    TrackEntry* GetCurrent(int track) const;
    int trackCount() const { return static_cast<int>(mTracks.size()); }

    void Update(float dt);
    // Poses the skeleton: bones from the setup pose, then every track in order (world transforms not updated).
    void Apply(Skeleton& skeleton) const;

    TrackEntry::Handler Start, Complete, End;
    TrackEntry::EventHandler Event;

private:
    std::shared_ptr<TrackEntry> NewEntry(int track, const SkeletonClip* clip, bool loop);
    void Fire(const TrackEntry::Handler TrackEntry::*which, const TrackEntry::Handler AnimationState::*global,
              const std::shared_ptr<TrackEntry>& e);
    void FireEnd(const std::shared_ptr<TrackEntry>& e);
    void StartEntry(int track, std::shared_ptr<TrackEntry> e);
    void Advance(int track, float dt);

    std::shared_ptr<const SkeletonData> mData;
    std::vector<std::shared_ptr<TrackEntry>> mTracks;
    std::map<std::pair<std::string, std::string>, float> mMix;
};

}  // namespace Engine
