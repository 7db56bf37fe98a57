/*
 * Answers the localization service's requests from the FileSystem registry. Default data goes
 * straight through FileSystem, while texts and sprites first look up the named package and come
 * back empty when it is not registered. Only PreparePackageAsync registers a package, so it has to
 * run before the first load from a new one.
 */
#include "BaseFrame/Localization/FileSystemLanContent.h"

#include "BaseFrame/FileSystem/DLC/PackageOperations.h"
#include "BaseFrame/FileSystem/FileSystem.h"
#include "platform/assets/TextAsset.h"
#include "platform/package/PackageAssets.h"

namespace Tarvik {

Engine::Task<std::optional<nlohmann::json>> FileSystemLanContent::LoadDefaultDataAsync(std::string key) {
    auto load = FileSystem::Get().GetAssetAsync<Engine::DataAsset>(std::move(key));
    Engine::Ref<Engine::DataAsset> asset(co_await load);
    if (!asset) co_return std::nullopt;
    co_return asset->json();
}

Engine::Task<std::optional<std::string>> FileSystemLanContent::LoadTextAsync(std::string package, std::string key) {
    std::shared_ptr<DownloadableContent> dlc = FileSystem::Get().GetDLC(package);
    if (!dlc) co_return std::nullopt;
    auto load = dlc->GetAssetAsync<Engine::TextAsset>(std::move(key));
    Engine::Ref<Engine::TextAsset> asset(co_await load);
    if (!asset) co_return std::nullopt;
    // Builds an own string, so the result stays valid after the asset reference is released.
    co_return std::string(asset->text());
}

Engine::Sprite* FileSystemLanContent::GetSprite(const std::string& package, const std::string& key) {
    std::shared_ptr<DownloadableContent> dlc = FileSystem::Get().GetDLC(package);
    return dlc ? dlc->GetAsset<Engine::Sprite>(key) : nullptr;
}

bool FileSystemLanContent::HasPackage(const std::string& package) const {
    return FileSystem::Get().GetDLC(package) != nullptr;
}

Engine::Task<bool> FileSystemLanContent::PreparePackageAsync(std::string package) {
    FileSystem& fs = FileSystem::Get();
    std::shared_ptr<DownloadableContent> dlc = fs.GetDLC(package);
    if (!dlc) dlc = fs.AddDLC(package);
    if (!dlc) co_return false;
    // Both operations get a raw package pointer; the local dlc keeps the package alive across the
    // waits below.
    auto check = std::make_shared<DLCCheckUpdateOperation>(dlc.get());
    auto update = std::make_shared<DLCUpdateOperation>(dlc.get());
    dlc->CheckUpdateOp = check;
    dlc->UpdateOp = update;
    // Awaiters are named: g++ 12 destroys a temporary awaiter of a co_await expression twice.
    check->Start();
    // The lambda shares ownership of the operation, so it survives the wait even if the package's
    // CheckUpdateOp is replaced meanwhile.
    auto checked = Engine::WaitUntilAsync([check] { return !check->keepWaiting(); });
    co_await checked;
    // Started only once the check has stopped waiting, so the two never overlap. A failed check
    // does not stop the update from starting.
    update->Start();
    auto updated = Engine::WaitUntilAsync([update] { return !update->keepWaiting(); });
    co_await updated;
    // Judged by the package's state, so a package already attached or complete still counts as
    // usable after a failed update.
    co_return dlc->IsAttach || dlc->IsFileComplete();
}

}  // namespace Tarvik
