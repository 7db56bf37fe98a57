/*
 * Routes sound calls by name, category or channel to the controllers of the current world, with
 * all state in one static State. Controllers join through AddController; Start asks them in that
 * order, and the first that knows a name plays it. Bulk stop, pause and unpause calls collect
 * matching instances from the controllers, while music and ambience calls act on the one source
 * their channel remembers. Category volumes live in mixer groups made on demand. Nothing here
 * locks, so calls belong on one thread.
 */
#include "platform/audio/SoundPackage.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/audio/AudioController.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace Engine {
namespace {

struct State {
    unsigned long long world = 0;
    std::vector<Ref<AudioController>> controllers;
    // Group() hands out raw pointers to these; they stay valid until S() replaces the state for
    // another world.
    std::map<std::string, std::unique_ptr<AudioMixerGroup>> groups;
    Ref<AudioSource> music, ambience;
    // Names already reported for having no clip, so that warning appears once per name and world.
    std::set<std::string> warned;
};

// One package per world.
State& S() {
    static State s;
    World* w = World::Current();
    // The serial is compared rather than the pointer, since a new world could be allocated at the
    // address of the old one. Without a world it is 0.
    const unsigned long long serial = w ? w->Serial() : 0;
    if (s.world != serial) {
        s = State{};
        s.world = serial;
    }
    return s;
}

// NaN needs its own test because NaN < 0 is false. A fade of -1 or NaN becomes 0, which the
// callers treat as "at once"; 0.5 stays 0.5.
float Seconds(float t) { return std::isnan(t) || t < 0 ? 0.f : t; }

void ForEachInstance(const std::function<bool(const AudioController::Instance&)>& match,
                     const std::function<void(AudioSource&)>& fn) {
    // Collected first and called afterwards, so fn may change a controller's instance list without
    // upsetting the loop over it. Each reference is tested again before its call, as an earlier
    // call may have ended that source.
    std::vector<Ref<AudioSource>> hit;
    for (auto& r : S().controllers)
        if (AudioController* c = r.get())
            for (const auto& i : c->Instances())
                if (i.source.get() && match(i)) hit.push_back(i.source);
    for (auto& r : hit)
        if (AudioSource* s = r.get()) fn(*s);
}

void StopOne(AudioSource& s, float fade) {
    if (Seconds(fade) > 0) s.Fade(0, fade, AudioSource::FadeEnd::Stop);
    else s.Stop();
}
void PauseOne(AudioSource& s, float fade) {
    if (!s.isPlaying()) return;
    if (Seconds(fade) > 0) s.Fade(0, fade, AudioSource::FadeEnd::Pause);
    else s.Pause();
}
// Acts on paused sources only, so stopped ones are not started. With a fade, the level is first
// set to 0, or a source paused at full level would have nothing to ramp up from. Without one, the
// level is set back to 1 at once, because a fading pause had taken it to 0.
void UnPauseOne(AudioSource& s, float fade) {
    if (!s.isPaused()) return;
    s.UnPause();
    if (Seconds(fade) > 0) {
        s.Fade(0, 0);
        s.Fade(1, fade);
    } else {
        s.Fade(1, 0);
    }
}

AudioSource* Start(const std::string& name, float volume, float delay, float startTime) {
    for (auto& r : S().controllers) {
        AudioController* c = r.get();
        if (!c) continue;
        // The first table holding the name decides: if its entry has no clip, later controllers
        // are not tried. An unknown name warns on each call, unlike a missing clip.
        const SoundEntry* e = c->Find(name);
        if (!e) continue;
        if (!e->clip.get()) {
            if (S().warned.insert(name).second) Debug::LogWarning("sound: " + name + " has no clip; nothing plays");
            return nullptr;
        }
        return c->PlayEntry(*e, volume, delay, startTime);
    }
    Debug::LogWarning("sound: no sound named " + name);
    return nullptr;
}

}  // namespace

AudioController* SoundPackage::Primary() {
    for (auto& r : S().controllers)
        if (AudioController* c = r.get()) return c;
    return nullptr;
}

bool SoundPackage::IsKnown(const std::string& name) {
    for (auto& r : S().controllers)
        if (AudioController* c = r.get(); c && c->Find(name)) return true;
    return false;
}

AudioSource* SoundPackage::Play(const std::string& name, float volume, float delay, float startTime) {
    return Start(name, volume, delay, startTime);
}

AudioSource* SoundPackage::PlayMusic(const std::string& name, float volume, float delay, float startTime) {
    // The old music stops before the new name is looked up, so an unknown name leaves silence and
    // an empty channel.
    if (AudioSource* old = S().music.get()) old->Stop();
    AudioSource* s = Start(name, volume, delay, startTime);
    S().music = s;
    return s;
}

void SoundPackage::Stop(const std::string& name) {
    ForEachInstance([&](const auto& i) { return i.name == name; }, [](AudioSource& s) { s.Stop(); });
}

AudioMixerGroup* SoundPackage::Group(const std::string& category) {
    // operator[] adds an empty slot for a new category and the next line fills it, so even reading
    // a volume creates the group.
    auto& g = S().groups[category];
    if (!g) g = std::make_unique<AudioMixerGroup>(category);
    return g.get();
}

void SoundPackage::AddCategory(const std::string& name, float volume) {
    // An existing group keeps its volume: after SetCategoryVolume("x", 0.3), AddCategory("x", 1)
    // leaves it at 0.3.
    auto& g = S().groups[name];
    if (!g) g = std::make_unique<AudioMixerGroup>(name, volume);
}

float SoundPackage::GetCategoryVolume(const std::string& category) { return Group(category)->volume(); }
void SoundPackage::SetCategoryVolume(const std::string& category, float v) { Group(category)->SetVolume(v); }
float SoundPackage::GetGlobalVolume() { return AudioListener::volume(); }
void SoundPackage::SetGlobalVolume(float v) { AudioListener::SetVolume(v); }

void SoundPackage::StopCategory(const std::string& category, float fade) {
    ForEachInstance([&](const auto& i) { return i.category == category; }, [fade](AudioSource& s) { StopOne(s, fade); });
}
void SoundPackage::PauseCategory(const std::string& category, float fade) {
    ForEachInstance([&](const auto& i) { return i.category == category; }, [fade](AudioSource& s) { PauseOne(s, fade); });
}
void SoundPackage::UnPauseCategory(const std::string& category, float fade) {
    ForEachInstance([&](const auto& i) { return i.category == category; },
                    [fade](AudioSource& s) { UnPauseOne(s, fade); });
}

void SoundPackage::StopMusic(float fade) {
    if (AudioSource* s = S().music.get()) StopOne(*s, fade);
}
void SoundPackage::PauseMusic(float fade) {
    if (AudioSource* s = S().music.get()) PauseOne(*s, fade);
}
void SoundPackage::UnPauseMusic(float fade) {
    if (AudioSource* s = S().music.get()) UnPauseOne(*s, fade);
}
void SoundPackage::PauseAmbience(float fade) {
    if (AudioSource* s = S().ambience.get()) PauseOne(*s, fade);
}
void SoundPackage::UnPauseAmbience(float fade) {
    if (AudioSource* s = S().ambience.get()) UnPauseOne(*s, fade);
}

void SoundPackage::StopAll(float fade) {
    ForEachInstance([](const auto&) { return true; }, [fade](AudioSource& s) { StopOne(s, fade); });
}
void SoundPackage::PauseAll(float fade) {
    ForEachInstance([](const auto&) { return true; }, [fade](AudioSource& s) { PauseOne(s, fade); });
}
void SoundPackage::UnPauseAll(float fade) {
    ForEachInstance([](const auto&) { return true; }, [fade](AudioSource& s) { UnPauseOne(s, fade); });
}

void SoundPackage::AddController(AudioController* c) {
    auto& list = S().controllers;
    // Dead references are swept here, and the newcomer goes last, so earlier controllers win when
    // names clash.
    std::erase_if(list, [](const Ref<AudioController>& r) { return !r.get(); });
    list.emplace_back(c);
}

void SoundPackage::RemoveController(AudioController* c) {
    // The pointer is only compared, never followed.
    std::erase_if(S().controllers, [c](const Ref<AudioController>& r) { return !r.get() || r.Raw() == c; });
}

void SoundPackage::PlayAmbience(AudioController* c) {
    // A live source keeps the channel, so a second controller's ambience does not replace the
    // first.
    if (S().ambience.get() || !c->ambience.clip.get()) return;
    // A copy, so that looping can be forced without altering the controller's own entry.
    SoundEntry e = c->ambience;
    e.loop = true;
    S().ambience = c->PlayEntry(e, 1, 0, 0);
}

}  // namespace Engine
