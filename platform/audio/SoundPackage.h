#pragma once
// The sound package of the running world: sounds by name from the live AudioControllers, categories (mixer
// groups), one music channel, one ambience channel, a global volume, and stop / pause / unpause with linear
// fades over unscaled seconds. Names are keys of the controllers' tables, never paths.
#include <string>

namespace Engine {

class AudioController;
class AudioSource;

class SoundPackage {
public:
    // The first live controller, or null.
    static AudioController* Primary();
    static bool IsKnown(const std::string& name);

    // Several instances of a name may overlap. Null when nothing plays.
    static AudioSource* Play(const std::string& name, float volume = 1, float delay = 0, float startTime = 0);
    // Replaces the music playing now.
    static AudioSource* PlayMusic(const std::string& name, float volume = 1, float delay = 0, float startTime = 0);
    // Stops every instance of the name.
    static void Stop(const std::string& name);

    static float GetCategoryVolume(const std::string& category);
    static void SetCategoryVolume(const std::string& category, float volume);
    static float GetGlobalVolume();
    static void SetGlobalVolume(float volume);

    static void StopCategory(const std::string& category, float fade = 0);
    static void PauseCategory(const std::string& category, float fade = 0);
    static void UnPauseCategory(const std::string& category, float fade = 0);
    static void StopMusic(float fade = 0);
    static void PauseMusic(float fade = 0);
    static void UnPauseMusic(float fade = 0);
    static void PauseAmbience(float fade = 0);
    static void UnPauseAmbience(float fade = 0);
    static void StopAll(float fade = 0);
    static void PauseAll(float fade = 0);
    static void UnPauseAll(float fade = 0);

    // ---- for AudioController ----
    static void AddController(AudioController* c);
    static void RemoveController(AudioController* c);
    static void AddCategory(const std::string& name, float volume);
    // Plays the controller's ambience entry on the ambience channel.
    static void PlayAmbience(AudioController* c);
    // The mixer group of a category (made on first use).
    static class AudioMixerGroup* Group(const std::string& category);
};

}  // namespace Engine
