/*
 * Loads audio controllers asynchronously and keeps their instances in load order. A key sits in
 * mLoadingTask while its load runs and moves to mAudioObjs when it ends; both are searched first,
 * so a repeated request is refused, not loaded twice.
 */
#include "HUD/Common/SoundManager/SoundLoader.h"

#include <algorithm>

#include "BaseFrame/FileSystem/FileSystem.h"
#include "platform/core/Debug.h"

namespace {

// The template's instance under parent once its asset has loaded; none when the package has no such template.
Engine::Task<Engine::GameObject*> InstantiateAsync(std::shared_ptr<Tarvik::DownloadableContent> dlc, std::string key,
                                                   Engine::Ref<Engine::Transform> parent) {
    Engine::Package::AssetHandle h = co_await dlc->LoadAssetAsync(key);
    if (!h.IsValid() || !h.AssetObject<Engine::TemplateAsset>()) co_return nullptr;
    co_return dlc->Instantiate<Engine::GameObject>(key, nullptr, parent.get());
}

bool Has(const SoundLoader& l, const std::string& key) {
    return l.mLoadingTask.count(key) ||
           std::any_of(l.mAudioObjs.begin(), l.mAudioObjs.end(), [&](const auto& e) { return e.first == key; });
}

}  // namespace

Engine::Task<bool> SoundLoader::LoadAudioPrefabAsync(std::string dlcName, std::string controllerName) {
    if (dlcName.empty() || controllerName.empty()) {
        Engine::Debug::LogError("空声音资源参数 dlc:" + dlcName + ":controller:" + controllerName);
        co_return false;
    }
    const std::string key = dlcName + controllerName;
    if (Has(*this, key)) co_return false;
    auto dlc = Tarvik::FileSystem::Get().GetDLC(dlcName);
    if (!dlc) {
        Engine::Debug::LogError("dlc未加载，无法载入声音:" + dlcName);
        co_return false;
    }
    // The loader can be destroyed while the load is suspended, so after the await it is reached
    // through this Ref, not through this.
    Engine::Ref<SoundLoader> self(this);
    auto load = InstantiateAsync(dlc, controllerName, Engine::Ref<Engine::Transform>(transform()));
    mLoadingTask.emplace(key, load);
    Engine::Ref<Engine::GameObject> go(co_await load);
    SoundLoader* loader = self.get();
    // Erased before returning, so a caller resumed by this result no longer counts this load as in
    // flight.
    if (loader) loader->mLoadingTask.erase(key);
    if (!loader || loader->mDestroyFlag) {
        if (go) Engine::Object::DestroyImmediate(go.get());
        co_return false;
    }
    // A null instance is recorded too and reported as true, which blocks a retry of that key.
    loader->mAudioObjs.emplace_back(key, go);
    co_return true;
}

void SoundLoader::UnLoadAudioPrefab() {
    // Index 1 is removed until one entry is left: [A, B, C] becomes [A, C], then [A]. Removed keys
    // can be loaded again.
    while (mAudioObjs.size() >= 2) {
        if (Engine::GameObject* go = mAudioObjs[1].second.get()) Engine::Object::DestroyImmediate(go);
        mAudioObjs.erase(mAudioObjs.begin() + 1);
    }
}
