#pragma once
// Shared between the package, its handles and its downloader (not for other layers).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/package/AssetHandle.h"
#include "platform/package/AsyncOperationBase.h"
#include "platform/package/BundleFile.h"

namespace Engine {
class AsyncOperation;
}

namespace Engine::Package {

class ResourcePackage;

struct LoadedBundle {
    BundleReader reader;
    std::unordered_map<std::string, size_t> byAddress;
    std::string file;
    int users = 0;  // providers holding it
};

struct AssetProvider : AsyncOperationBase {
    ResourcePackage* package = nullptr;
    std::string key, location;
    int kind = 0;
    bool sync = false;
    bool invalid = false;  // unloaded or the package destroyed
    bool additive = false;
    int refCount = 0;
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<std::string> objectAddresses;  // the address each of `objects` was made from
    std::vector<Object*> all;          // what AllAssetObjects gives
    std::vector<AssetHandle> deps;     // assets referenced by this one
    std::vector<std::shared_ptr<LoadedBundle>> bundles;
    std::string rawPath, sceneName;
    std::shared_ptr<AsyncOperation> sceneOp;

    void Complete(EOperationStatus s, std::string error = {}) { Finish(s, std::move(error)); }
    void SetProcessing() { mStatus = EOperationStatus::Processing; }

protected:
    void InternalUpdate() override;
    void InternalAbort() override { Finish(EOperationStatus::Failed, "package destroyed"); }
};

struct AssetHandle::State {
    std::shared_ptr<AssetProvider> provider;
    std::function<Object*(const std::vector<Object*>&)> pick;
    bool released = false;
};

}  // namespace Engine::Package
