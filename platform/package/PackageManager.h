#pragma once
// The asset-package manager: named packages (one object per name for the run), the operation system
// ticked once per frame within a time slice, and the HTTP client its transfers share.
#include <memory>
#include <string>
#include <vector>

#include "platform/package/AsyncOperationBase.h"
#include "platform/package/ResourcePackage.h"

namespace Engine {
class World;
}
namespace Engine::Net {
class HttpClient;
}

namespace Engine::Package {

class PackageManager {
public:
    static constexpr long long kDefaultTimeSliceMs = 30;

    // Starts the manager on the current world (again after Destroy, or when the world changed).
    static void Initialize();
    static bool IsInitialized();
    // Stops every operation and transfer and forgets every package.
    static void Destroy();
    static void SetOperationSystemMaxTimeSlice(long long milliseconds);
    static long long OperationSystemMaxTimeSlice();

    static ResourcePackage* CreatePackage(const std::string& name);
    // Null when absent.
    static ResourcePackage* TryGetPackage(const std::string& name);
    static ResourcePackage* GetPackage(const std::string& name);
    static bool ContainsPackage(const std::string& name);
    // Every package by name (none while the manager is not initialized).
    static std::vector<ResourcePackage*> Packages();
    static void UnloadAllBundles(bool destroyObjects);

    static Net::HttpClient& Http();
    // Starts an operation: InternalStart now, then InternalUpdate each frame until it ends.
    static void StartOperation(const std::shared_ptr<AsyncOperationBase>& op);
    static size_t RunningOperations();

    struct Impl;

private:
    static Impl* Instance();
};

}  // namespace Engine::Package
