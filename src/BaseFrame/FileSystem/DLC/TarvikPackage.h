#pragma once
// One named package of the asset-package manager (plus the raw companion of "ZiveVazo"): play mode, server
// address, remote check with local and offline fall-backs, downloaders and their aggregates, handle caches.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/core/Routine.h"
#include "platform/package/AssetHandle.h"
#include "platform/package/ResourceDownloaderOperation.h"
#include "platform/package/ResourcePackage.h"

namespace Tarvik {

using Engine::Package::EOperationStatus;

// Bundle reader that skips a 32-byte header (no package uses it).
class FileLuaOffsetDecryption : public Engine::Package::IDecryptionServices {
public:
    std::uint64_t GetFileOffset() const override { return 32; }
    // Raw data and text cannot be read through this reader.
    std::string ReadFileData(const std::string& path) const;
    std::string ReadFileText(const std::string& path) const;
};

class TarvikPackage : public std::enable_shared_from_this<TarvikPackage> {
public:
    using OnDownloadProgress = std::function<void(double)>;
    using PackagePtr = Engine::Package::ResourcePackage*;
    using DownloaderPtr = std::shared_ptr<Engine::Package::ResourceDownloaderOperation>;

    static constexpr const char* kRawPackageOwner = "ZiveVazo";
    static constexpr const char* kDefaultName = "Default";
    static constexpr const char* VersionPlayerPrefsKey = "GAME_VERSION_";
    static constexpr int kVersionTimeout = 60, kManifestTimeout = 20;
    static constexpr int kDownloadMax = 10, kDownloadRetry = 3, kDownloadTimeout = 60;

    // The main and fallback address of a remote file below fixed bases.
    class RemoteServices : public Engine::Package::IRemoteServices {
    public:
        RemoteServices(std::string defaultHost, std::string fallbackHost)
            : _defaultHostServer(std::move(defaultHost)), _fallbackHostServer(std::move(fallbackHost)) {}
        std::string GetRemoteMainURL(const std::string& fileName) const override { return _defaultHostServer + "/" + fileName; }
        std::string GetRemoteFallbackURL(const std::string& fileName) const override {
            return _fallbackHostServer + "/" + fileName;
        }
        std::string _defaultHostServer, _fallbackHostServer;
    };

    explicit TarvikPackage(std::string name);

    std::string Name;
    std::string RawName;
    PackagePtr Package = nullptr;
    PackagePtr RawPackage = nullptr;
    std::map<std::string, Engine::Package::AssetHandle> AassetHandleDic;
    std::map<std::string, Engine::Package::AssetHandle> RawAssetHandleDic;
    std::vector<Engine::Package::AssetHandle> All;
    std::vector<DownloaderPtr> DownloaderOperations;
    OnDownloadProgress OnDownloadProgressCallback;

    bool IsDefault() const { return Name == kDefaultName; }

    Engine::Task<bool> InitializeAsync();
    Engine::Task<bool> CheckUpdate();
    Engine::Task<bool> UpdateLocalManifest();
    Engine::Task<bool> CheckUpdate(PackagePtr package);
    Engine::Task<bool> UpdateLocalManifest(PackagePtr package);
    Engine::Task<bool> ChangePackageToOffline(PackagePtr package);

    EOperationStatus InitializeStatus() const;
    EOperationStatus DownloadStatus() const;
    std::int64_t DownloadSize() const;
    double DownloadProgress() const;

    void BeginDownload();
    Engine::Routine YieldDownload();
    Engine::Task<bool> ClearCacheBundleFilesAsync();
    Engine::Task<bool> UnloadUnusedAssetsAsync();
    Engine::Task<bool> UnloadAllAssetsAsync();
    Engine::Routine DestroyAsync();

    void ReleaseAll_Impl();
    void AddAssetHandle(const std::string& location, const Engine::Package::AssetHandle& handle, bool isRaw);
    void RemoveAssetHandle(const std::string& location, const Engine::Package::AssetHandle& handle, bool isRaw);
    // The cached handle, or an invalid one.
    Engine::Package::AssetHandle GetAssetHandle(const std::string& location, bool isRaw) const;

    template <class T>
    Engine::Package::AssetHandle LoadAssetSync(const std::string& location) {
        return Require(Package)->template LoadAssetSync<T>(location);
    }
    Engine::Package::AssetHandle LoadAssetSync(const std::string& location) { return Require(Package)->LoadAssetSync(location); }
    Engine::Package::AssetHandle LoadAssetAsync(const std::string& location) { return Require(Package)->LoadAssetAsync(location, 0); }
    Engine::Package::AssetHandle LoadAllAssetsAsync(const std::string& location) {
        return Require(Package)->LoadAllAssetsAsync(location, 0);
    }
    Engine::Package::AssetHandle LoadRawAssetSync(const std::string& location);
    std::vector<Engine::Package::AssetInfo> GetAssetInfos(const std::string& tag) const;
    Engine::Package::AssetHandle LoadSceneAsync(const std::string& key);

    Engine::Task<std::string> RequestPackageVersionAsync();
    Engine::Task<bool> UpdatePackageManifestAsync(std::string packageVersion, int timeout);

    static std::string GetPackageURL(const std::string& package, bool bIsDefault);
    static std::string GetHostServerURL(const std::string& package);
    static int GetLocalResVersion(PackagePtr package);
    // A byte limit from the build settings ("maxSettingsBytes", ...): a positive integer, else `fallback`.
    static std::uint64_t ByteLimitSetting(const std::string& key, std::uint64_t fallback);

private:
    // Records `version` for the package on disk; false (logged) when the record could not be made durable.
    static bool RecordVersion(const std::string& package, const std::string& version);
    // Uses the manifest of `version` when every bundle of it is on disk.
    Engine::Task<bool> UseCompleteVersion(PackagePtr package, std::string version);
    bool mRecordNotSaved = false;  // a finished download's version is not on disk: the old files stay
    Engine::Task<bool> InitPackage(std::string name, PackagePtr package, bool isRaw);
    DownloaderPtr MakeDownloader(PackagePtr package, const std::string& version, bool withEnd);
    static PackagePtr Require(PackagePtr p);
};

// Waits for a manager operation (never throws).
Engine::Task<void> AwaitOperation(std::shared_ptr<Engine::Package::AsyncOperationBase> op);

}  // namespace Tarvik
