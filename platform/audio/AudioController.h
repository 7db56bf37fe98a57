#pragma once
// The authored table of a sound package controller (an object template): named sounds, categories and an
// optional ambience entry. The first live controller is the primary; later ones add their sounds while they
// live. The instances it plays are AudioSources on its own object, so they go with it.
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace Engine {

struct SoundEntry {
    std::string name;
    Ref<AudioClip> clip;
    std::string category;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
};

struct SoundCategory {
    std::string name;
    float volume = 1;
};

class AudioController : public Behaviour {
public:
    std::vector<SoundEntry> entries;
    std::vector<SoundCategory> categories;
    SoundEntry ambience;  // optional: played on the ambience channel while this is the primary

    const SoundEntry* Find(const std::string& name) const;

    // One playing instance of an entry.
    struct Instance {
        Ref<AudioSource> source;
        std::string name, category;
    };
    // Starts an instance on an idle source of this object; null when nothing plays.
    AudioSource* PlayEntry(const SoundEntry& e, float volume, float delay, float startTime);
    std::vector<Instance>& Instances() { return mInstances; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::vector<Instance> mInstances;
    std::vector<Ref<AudioSource>> mIdle;
};

}  // namespace Engine
