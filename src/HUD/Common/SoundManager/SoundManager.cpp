/*
 * Wraps sound requests in closures and passes them to TryDoAction, which runs them at once when
 * audio is valid and otherwise queues them in mActions. Awake starts the default load; a load that
 * succeeds through this class drains the queue in order with DoActions. The volume getters bypass
 * the queue and answer immediately.
 */
#include "HUD/Common/SoundManager/SoundManager.h"

#include "BaseFrame/FileSystem/FileSystem.h"
#include "platform/audio/SoundPackage.h"
#include "platform/core/Debug.h"

using Engine::SoundPackage;

void SoundManager::Awake() {
    Singleton::Awake();
    Engine::Object::DontDestroyOnLoad(gameObject());
    mLoader = gameObject()->AddComponent<SoundLoader>();
    // Not awaited: Awake returns while the load may still be running, and requests made meanwhile
    // are queued.
    LoadDefaultAudioPrefabAsync(Tarvik::DownloadableContent::sDefaultDLCName).Forget();
}

void SoundManager::OnDestroy() {
    // Some queued closures hold a raw this, so they are dropped before the object goes.
    mActions.clear();
    Singleton::OnDestroy();
}

// Takes startTime before delay, while PlayMusic takes delay before startTime; both hand the
// package delay first. Swapped floats would compile without complaint.
void SoundManager::Play(const std::string& name, float volume, float startTime, float delay) {
    if (name.empty()) {
        Engine::Debug::LogError("播放的音效名为 null或空");
        return;
    }
    // Captured by value, since the action may run long after the caller's string is gone.
    TryDoAction([=] { SoundPackage::Play(name, volume, delay, startTime); });
}

void SoundManager::PlayMusic(const std::string& audioID, float volume, float delay, float startTime) {
    if (audioID.empty()) {
        Engine::Debug::LogError("播放Music名为 null或空");
        return;
    }
    TryDoAction([=] { SoundPackage::PlayMusic(audioID, volume, delay, startTime); });
}

void SoundManager::Stop(const std::string& name) {
    // The name is looked up inside the action, so a queued stop is checked against what is known
    // when it runs.
    TryDoAction([=] {
        if (SoundPackage::IsKnown(name)) SoundPackage::Stop(name);
    });
}

void SoundManager::SetSoundVolume(float volume) {
    TryDoAction([this, volume] {
        // The category list is read when the action runs, not when the volume was requested.
        for (const auto& c : mSoundCategory) SoundPackage::SetCategoryVolume(c, volume);
    });
}

void SoundManager::SetMusicVolume(float volume) {
    TryDoAction([this, volume] {
        for (const auto& c : mMusicCategory) SoundPackage::SetCategoryVolume(c, volume);
    });
}

void SoundManager::SetAllVolume(float volume) {
    TryDoAction([volume] { SoundPackage::SetGlobalVolume(volume); });
}

float SoundManager::GetEffectSoundVolume() const {
    // The first category stands for the whole group, because SetSoundVolume gives them all the
    // same value. The list must not be empty, and 0 can also mean that audio is not ready.
    return IsAudioValid() ? SoundPackage::GetCategoryVolume(mSoundCategory.front()) : 0.f;
}

float SoundManager::GetBackGroundMusicVolume() const {
    return IsAudioValid() ? SoundPackage::GetCategoryVolume(mMusicCategory.front()) : 0.f;
}

void SoundManager::StopAllEffectSound() {
    TryDoAction([this] {
        for (const auto& c : mSoundCategory) SoundPackage::StopCategory(c, 0);
    });
}

void SoundManager::StopBackGroundMusic() {
    TryDoAction([this] {
        for (const auto& c : mMusicCategory) SoundPackage::StopCategory(c, 0);
    });
}

void SoundManager::PauseCategory(const std::string& categoryName) {
    TryDoAction([=] { SoundPackage::PauseCategory(categoryName, 0); });
}

void SoundManager::UnPauseCategory(const std::string& categoryName) {
    TryDoAction([=] { SoundPackage::UnPauseCategory(categoryName, 0); });
}

void SoundManager::PauseMusic(float delatTime) {
    TryDoAction([=] { SoundPackage::PauseMusic(delatTime); });
}

void SoundManager::UnPauseMusic(float delatTime) {
    TryDoAction([=] { SoundPackage::UnPauseMusic(delatTime); });
}

void SoundManager::PauseAllAudio() {
    TryDoAction([] { SoundPackage::PauseAll(0); });
}

void SoundManager::UnPauseAllAudio() {
    TryDoAction([] { SoundPackage::UnPauseAll(0); });
}

void SoundManager::PauseAmbientSound() {
    TryDoAction([] { SoundPackage::PauseAmbience(0); });
}

void SoundManager::UnPauseAmbientSound() {
    TryDoAction([] { SoundPackage::UnPauseAmbience(0); });
}

Engine::Task<bool> SoundManager::LoadAudioPrefabAsync(std::string dlcName, std::string controllerName) {
    SoundLoader* loader = mLoader.get();
    if (!loader) co_return false;
    Engine::Ref<SoundManager> self(this);
    const bool ok = co_await loader->LoadAudioPrefabAsync(std::move(dlcName), std::move(controllerName));
    // A failed load leaves the queue waiting for a later success. The manager may have been
    // destroyed during the await, hence the check on self.
    if (ok && self.get()) self->DoActions();
    co_return ok;
}

Engine::Task<bool> SoundManager::LoadDefaultAudioPrefabAsync(std::string dlcName) {
    return LoadAudioPrefabAsync(dlcName, GetDefaultAudioObjPath(dlcName));
}

void SoundManager::UnLoadAudioPrefab() {
    if (SoundLoader* loader = mLoader.get()) loader->UnLoadAudioPrefab();
}

bool SoundManager::IsLoadingAsset() const {
    const SoundLoader* loader = mLoader.get();
    return loader && loader->IsLoadingAsset();
}

bool SoundManager::IsAudioValid() const { return SoundPackage::Primary() != nullptr && mLoader.get() && !IsLoadingAsset(); }

void SoundManager::TryDoAction(std::function<void()> a) {
    if (IsAudioValid()) a();
    else mActions.push_back(std::move(a));
}

void SoundManager::DoActions() {
    while (!mActions.empty()) {
        // Taken out of the queue before it runs, so an action may itself queue another without
        // disturbing this loop.
        std::function<void()> a = std::move(mActions.front());
        mActions.pop_front();
        if (IsAudioValid()) a();
        else Engine::Debug::LogError("error whild do play music actions");
    }
}

std::string SoundManager::GetDefaultAudioObjPath(const std::string& dlcName) const {
    // The WebGL controller applies to the default package alone; other packages use the common
    // path on that platform too.
    if (dlcName == Tarvik::DownloadableContent::sDefaultDLCName && Tarvik::FileSystem::IsWebGL())
        return "Sound/AudioControllerWebGL";
    return "Sound/AudioController";
}
