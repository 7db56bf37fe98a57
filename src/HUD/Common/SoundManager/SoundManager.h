#pragma once
// The sound facade of the application: effects and music by name through the sound package. Requests made
// before a controller is ready (or while another loads) wait in a queue and run once a load succeeds.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "BaseFrame/Common/SingletonObject.h"
#include "HUD/Common/SoundManager/SoundLoader.h"
#include "platform/async/Task.h"

class SoundManager : public Tarvik::SingletonObject<SoundManager> {
public:
    std::deque<std::function<void()>> mActions;
    std::vector<std::string> mMusicCategory{"Music"};
    std::vector<std::string> mSoundCategory{"Sound", "VO", "UI"};
    Engine::Ref<SoundLoader> mLoader;

    void Play(const std::string& name, float volume, float startTime, float delay);
    void PlayMusic(const std::string& audioID, float volume, float delay, float startTime);
    void Stop(const std::string& name);
    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);
    void SetAllVolume(float volume);
    float GetEffectSoundVolume() const;
    float GetBackGroundMusicVolume() const;
    void StopAllEffectSound();
    void StopBackGroundMusic();
    void PauseCategory(const std::string& categoryName);
    void UnPauseCategory(const std::string& categoryName);
    void PauseMusic(float delatTime);
    void UnPauseMusic(float delatTime);
    void PauseAllAudio();
    void UnPauseAllAudio();
    void PauseAmbientSound();
    void UnPauseAmbientSound();
    Engine::Task<bool> LoadAudioPrefabAsync(std::string dlcName, std::string controllerName);
    Engine::Task<bool> LoadDefaultAudioPrefabAsync(std::string dlcName);
    void UnLoadAudioPrefab();

    bool IsLoadingAsset() const;
    // A primary controller exists and no load is in flight.
    bool IsAudioValid() const;
    void TryDoAction(std::function<void()> a);
    void DoActions();
    std::string GetDefaultAudioObjPath(const std::string& dlcName) const;

    void Awake() override;
    void OnDestroy() override;
};
