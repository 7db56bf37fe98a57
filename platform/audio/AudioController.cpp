/*
 * Plays sound entries on AudioSource components of its own object and recycles them. PlayEntry
 * takes a source from the idle list or adds a new one, and records it as an instance; Update moves
 * finished sources back to the idle list. Awake registers the categories and the controller with
 * SoundPackage, and OnDestroy takes the controller out again.
 */
#include "platform/audio/AudioController.h"

#include <cmath>

#include "platform/audio/SoundPackage.h"
#include "platform/core/GameObject.h"

namespace Engine {

const SoundEntry* AudioController::Find(const std::string& name) const {
    for (const SoundEntry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

AudioSource* AudioController::PlayEntry(const SoundEntry& e, float volume, float delay, float startTime) {
    AudioSource* s = nullptr;
    // An idle reference may have lost its component; such entries are dropped until a live one
    // turns up.
    while (!s && !mIdle.empty()) {
        s = mIdle.back().get();
        mIdle.pop_back();
    }
    if (!s) s = gameObject()->AddComponent<AudioSource>();
    s->SetClip(e.clip.get());
    // The two volumes multiply after clamping: 0.5 requested on an entry of 0.5 gives 0.25.
    s->SetVolume(ClampVolume(volume) * ClampVolume(e.volume));
    s->SetPitch(e.pitch);
    s->SetLoop(e.loop);
    s->SetOutputAudioMixerGroup(SoundPackage::Group(e.category));
    // A reused source may still carry the gain of an earlier fade; a zero-length fade sets it to 1
    // at once.
    s->Fade(1, 0);
    s->SetTime(std::isnan(startTime) || startTime < 0 ? 0.f : startTime);
    s->PlayDelayed(std::isnan(delay) || delay < 0 ? 0.f : delay);
    // PlayDelayed reports no failure, so isPlaying tells whether a voice was made. Without one the
    // source goes straight back to the idle list.
    if (!s->isPlaying()) {
        mIdle.emplace_back(s);
        return nullptr;
    }
    mInstances.push_back({Ref<AudioSource>(s), e.name, e.category});
    return s;
}

void AudioController::Awake() {
    for (const SoundCategory& c : categories) SoundPackage::AddCategory(c.name, c.volume);
    SoundPackage::AddController(this);
}

void AudioController::Start() {
    if (SoundPackage::Primary() == this && !ambience.name.empty()) SoundPackage::PlayAmbience(this);
}

void AudioController::Update() {
    std::erase_if(mInstances, [this](const Instance& i) {
        AudioSource* s = i.source.get();
        // isPlaying is false while paused, so the second test keeps a paused instance from being
        // recycled.
        if (s && (s->isPlaying() || s->isPaused())) return false;
        if (s) mIdle.emplace_back(s);
        return true;
    });
}

void AudioController::OnDestroy() { SoundPackage::RemoveController(this); }

}  // namespace Engine
