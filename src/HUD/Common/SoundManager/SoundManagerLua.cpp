/*
 * Registers the sound classes with the engine's type table and binds their methods for Lua
 * scripts. Registration is process-wide and happens once, while publishing writes into the Lua
 * state it is given. Lambdas stand in where a script may pass nil for a name; the remaining
 * methods are bound directly.
 */
#include "HUD/Common/SoundManager/SoundManagerLua.h"

#include <mutex>
#include <optional>

#include "BaseFrame/Common/SingletonLua.h"
#include "HUD/Common/SoundManager/SoundManager.h"
#include "platform/audio/AudioTypes.h"
#include "platform/core/TypeInfo.h"

namespace L = Engine::Lua;

void RegisterSoundManagerTypes() {
    // Later calls return without registering again, and a thread arriving during the first call
    // waits until it has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        Engine::RegisterAudioTypes();
        Engine::TypeInfo::Register<SoundLoader, Engine::MonoBehaviour>("SoundLoader");
        Engine::TypeInfo::Register<SoundManager, Engine::MonoBehaviour>("SoundManager");
    });
}

void PublishSoundManager(L::LuaState& lua) {
    // The loader's own methods are bound without the nil handling that the manager's wrappers add
    // below.
    L::Class<SoundLoader>(lua, "SoundLoader")
        .Base<Engine::MonoBehaviour>()
        .Method("LoadAudioPrefabAsync", &SoundLoader::LoadAudioPrefabAsync)
        .Method("IsLoadingAsset", &SoundLoader::IsLoadingAsset)
        .Method("UnLoadAudioPrefab", &SoundLoader::UnLoadAudioPrefab);
    // Script names may be nil: an empty name logs its error line.
    using Name = std::optional<std::string>;
    // A nil name becomes an empty string. Play and PlayMusic log that and stop; Stop and the
    // category calls have no such check and pass it on like other names.
    L::Class<SoundManager>(lua, "SoundManager")
        .Base<Engine::MonoBehaviour>()
        .Method("Play", [](SoundManager& m, Name name, float volume, float startTime, float delay) {
            m.Play(name.value_or(""), volume, startTime, delay);
        })
        .Method("PlayMusic", [](SoundManager& m, Name id, float volume, float delay, float startTime) {
            // The last two numbers swap meaning between the two calls: after the volume, 2 and 0
            // mean start at 2 without delay for Play, but a delay of 2 and start at 0 for
            // PlayMusic.
            m.PlayMusic(id.value_or(""), volume, delay, startTime);
        })
        .Method("Stop", [](SoundManager& m, Name name) { m.Stop(name.value_or("")); })
        .Method("SetSoundVolume", &SoundManager::SetSoundVolume)
        .Method("SetMusicVolume", &SoundManager::SetMusicVolume)
        .Method("SetAllVolume", &SoundManager::SetAllVolume)
        .Method("GetEffectSoundVolume", &SoundManager::GetEffectSoundVolume)
        .Method("GetBackGroundMusicVolume", &SoundManager::GetBackGroundMusicVolume)
        .Method("StopAllEffectSound", &SoundManager::StopAllEffectSound)
        .Method("StopBackGroundMusic", &SoundManager::StopBackGroundMusic)
        .Method("PauseCategory", [](SoundManager& m, Name c) { m.PauseCategory(c.value_or("")); })
        .Method("UnPauseCategory", [](SoundManager& m, Name c) { m.UnPauseCategory(c.value_or("")); })
        .Method("PauseMusic", &SoundManager::PauseMusic)
        .Method("UnPauseMusic", &SoundManager::UnPauseMusic)
        .Method("PauseAllAudio", &SoundManager::PauseAllAudio)
        .Method("UnPauseAllAudio", &SoundManager::UnPauseAllAudio)
        .Method("PauseAmbientSound", &SoundManager::PauseAmbientSound)
        .Method("UnPauseAmbientSound", &SoundManager::UnPauseAmbientSound)
        .Method("LoadAudioPrefabAsync", [](SoundManager& m, Name dlc, Name controller) {
            // With a loader present, a nil in either place ends in its empty-name error and a
            // false result.
            return m.LoadAudioPrefabAsync(dlc.value_or(""), controller.value_or(""));
        })
        .Method("LoadDefaultAudioPrefabAsync",
                [](SoundManager& m, Name dlc) { return m.LoadDefaultAudioPrefabAsync(dlc.value_or("")); })
        .Method("UnLoadAudioPrefab", &SoundManager::UnLoadAudioPrefab);
    Tarvik::PublishSingletonAccess<SoundManager>(lua, "SoundManager");
}
