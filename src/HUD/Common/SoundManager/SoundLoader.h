#pragma once
// Instantiates audio controllers from content packages under its own object, one per package and controller
// name (the key is the two names with no separator).
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/async/Task.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

class SoundLoader : public Engine::MonoBehaviour {
public:
    // Loaded controllers by key, in load order (an empty load keeps its key with no object).
    std::vector<std::pair<std::string, Engine::Ref<Engine::GameObject>>> mAudioObjs;
    std::unordered_map<std::string, Engine::Task<Engine::GameObject*>> mLoadingTask;
    bool mDestroyFlag = false;

    // True once the controller is recorded; false for empty names, a key loaded or loading, an unknown
    // package, or a loader destroyed meanwhile (the object is destroyed then).
    Engine::Task<bool> LoadAudioPrefabAsync(std::string dlcName, std::string controllerName);
    bool IsLoadingAsset() const { return !mLoadingTask.empty(); }
    // Destroys every loaded controller but the first.
    void UnLoadAudioPrefab();

    void OnDestroy() override { mDestroyFlag = true; }
};
