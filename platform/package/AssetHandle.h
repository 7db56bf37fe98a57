#pragma once
// A reference-counted handle to one load (asset, sub-assets, all assets of a bundle, raw file, scene).
// Each handle counts once until Release(); releasing twice, or after the package was destroyed, does nothing.
#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/core/Routine.h"
#include "platform/package/EOperationStatus.h"

namespace Engine {
class Object;
class GameObject;
class Transform;
}  // namespace Engine

namespace Engine::Package {

struct AssetProvider;

class AssetHandle : public Waitable {
public:
    AssetHandle() = default;

    bool IsValid() const;
    EOperationStatus Status() const;
    std::string LastError() const;
    bool IsDone() const;
    bool keepWaiting() const override { return IsValid() && !IsDone(); }
    // Completes when the load ends (at once for an invalid handle).
    Engine::Task<void> Completion() const;

    // The loaded object: the first one of the asked type, else the main object (null while loading or failed).
    Object* AssetObject() const;
    template <class T>
    T* AssetObject() const { return dynamic_cast<T*>(AssetObject()); }
    // Every object of the load: an all-assets load gives each entry's main object in entry order;
    // a sub-asset load gives the main object and its sub-assets.
    std::vector<Object*> AllAssetObjects() const;
    // Raw-file loads: the file on the device; "" otherwise.
    std::string GetRawFilePath() const;
    std::string GetRawFileText() const;
    // Instantiates a template asset under parent (null and an error log when it cannot).
    GameObject* InstantiateSync(Transform* parent = nullptr) const;
    // Scene loads: the scene's name.
    std::string SceneName() const;

    void Release();

private:
    friend class ResourcePackage;
    struct State;
    std::shared_ptr<State> mState;
};

using RawFileHandle = AssetHandle;
using SceneHandle = AssetHandle;
using AllAssetsHandle = AssetHandle;
using SubAssetsHandle = AssetHandle;

}  // namespace Engine::Package
