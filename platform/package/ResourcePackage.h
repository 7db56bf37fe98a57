#pragma once
// One named package of the manager: play mode, version and manifest, downloader, loads and the cache.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/package/AssetHandle.h"
#include "platform/package/AsyncOperationBase.h"
#include "platform/package/ContentScanner.h"
#include "platform/package/PackageManifest.h"
#include "platform/package/PlayModeParameters.h"

namespace Engine::Package {

class ResourceDownloaderOperation;
struct LoadedBundle;

class RequestPackageVersionOperation : public StepOperation {
public:
    using StepOperation::StepOperation;
    std::string PackageVersion;
};

enum class EFileClearMode { ClearAllBundleFiles, ClearUnusedBundleFiles };

class ResourcePackage {
public:
    explicit ResourcePackage(std::string name);
    ~ResourcePackage();
    ResourcePackage(const ResourcePackage&) = delete;
    ResourcePackage& operator=(const ResourcePackage&) = delete;

    const std::string& PackageName() const { return mName; }
    EOperationStatus InitializeStatus() const { return mInitStatus; }
    EPlayMode playMode() const { return mMode; }
    // The version of the manifest in use, "" before any.
    std::string GetPackageVersion() const;
    const PackageManifest* ActiveManifest() const { return mManifest.get(); }

    std::shared_ptr<AsyncOperationBase> InitializeAsync(const InitializeParameters& parameters);
    std::shared_ptr<RequestPackageVersionOperation> RequestPackageVersionAsync(bool appendTimeTicks = true, int timeout = 60);
    std::shared_ptr<AsyncOperationBase> UpdatePackageManifestAsync(const std::string& packageVersion, int timeout = 60);
    std::shared_ptr<ResourceDownloaderOperation> CreateResourceDownloader(int downloadingMaxNumber, int failedTryAgain,
                                                                         int timeout = 60);
    // keepVersions: versions whose cached manifests name bundles to keep as well (the one on record).
    std::shared_ptr<AsyncOperationBase> ClearCacheBundleFilesAsync(EFileClearMode mode = EFileClearMode::ClearUnusedBundleFiles,
                                                                   std::vector<std::string> keepVersions = {});
    // Versions with a manifest in the cache, newest first (resource number, then the rest of the text).
    std::vector<std::string> CachedVersions() const;
    // Bundles of the manifest in use that no local copy holds (0 also when there is no manifest).
    size_t MissingBundleCount() const;
    std::shared_ptr<AsyncOperationBase> UnloadUnusedAssetsAsync();
    std::shared_ptr<AsyncOperationBase> UnloadAllAssetsAsync();
    // Back to uninitialised: loads end, handles go invalid, transfers stop.
    std::shared_ptr<AsyncOperationBase> DestroyAsync();

    // Assets carrying the tag, manifest order.
    std::vector<AssetInfo> GetAssetInfos(const std::string& tag) const;
    bool CheckLocationValid(const std::string& location) const;

    template <class T>
    AssetHandle LoadAssetSync(const std::string& location) { return Load(Kind::Asset, location, PickOf<T>(), true); }
    AssetHandle LoadAssetSync(const std::string& location) { return Load(Kind::Asset, location, nullptr, true); }
    template <class T>
    AssetHandle LoadAssetAsync(const std::string& location, unsigned = 0) { return Load(Kind::Asset, location, PickOf<T>(), false); }
    AssetHandle LoadAssetAsync(const std::string& location, unsigned = 0) { return Load(Kind::Asset, location, nullptr, false); }
    AssetHandle LoadSubAssetsSync(const std::string& location) { return Load(Kind::SubAssets, location, nullptr, true); }
    AssetHandle LoadSubAssetsAsync(const std::string& location, unsigned = 0) { return Load(Kind::SubAssets, location, nullptr, false); }
    AssetHandle LoadAllAssetsSync(const std::string& location) { return Load(Kind::AllAssets, location, nullptr, true); }
    AssetHandle LoadAllAssetsAsync(const std::string& location, unsigned = 0) { return Load(Kind::AllAssets, location, nullptr, false); }
    AssetHandle LoadRawFileSync(const std::string& location) { return Load(Kind::RawFile, location, nullptr, true); }
    AssetHandle LoadRawFileAsync(const std::string& location, unsigned = 0) { return Load(Kind::RawFile, location, nullptr, false); }
    AssetHandle LoadSceneAsync(const std::string& location, bool additive = false, bool localPhysics = false,
                               bool suspendLoad = false, unsigned priority = 0);

    // Editor simulation: reads a source file again into the text assets loaded from it (the same objects);
    // how many were refreshed, -1 when the file is no asset of this package or cannot be read.
    int RefreshEditorText(const std::filesystem::path& sourceFile);

    // Loaded bundles and live loads, for tests and diagnostics.
    size_t LoadedBundleCount() const { return mBundles.size(); }
    size_t ProviderCount() const { return mProviders.size(); }
    int RefCount(const std::string& location) const;

    // Folders in use (empty when not initialised or not used by the mode).
    const std::filesystem::path& CacheRoot() const { return mCacheRoot; }
    const std::filesystem::path& BuiltinRoot() const { return mBuiltinRoot; }
    // False once the package object is gone (held by operations that may outlive it).
    std::weak_ptr<bool> AliveToken() const { return mAlive; }

    // Drops every bundle reader; destroyObjects also unloads every loaded object.
    void UnloadAllBundles(bool destroyObjects);
    // The manager shuts down: every transfer and operation of this package stops.
    void Abort();

private:
    friend class ResourceDownloaderOperation;
    friend class AssetHandle;
    friend struct AssetProvider;
    friend struct PackageResolver;
    enum class Kind { Asset, SubAssets, AllAssets, RawFile, Scene };
    using Pick = std::function<Object*(const std::vector<Object*>&)>;
    template <class T>
    static Pick PickOf() {
        return [](const std::vector<Object*>& objs) -> Object* {
            for (Object* o : objs)
                if (dynamic_cast<T*>(o)) return o;
            return objs.empty() ? nullptr : objs.front();
        };
    }

    struct CatalogEntry {
        std::int64_t size = 0;
        std::string sha256;
    };

    AssetHandle Load(Kind kind, const std::string& location, Pick pick, bool sync);
    void LoadNow(AssetProvider& p);
    const ScannedAsset* EditorAsset(const std::string& address) const;
    std::shared_ptr<LoadedBundle> OpenBundle(const BundleInfo& b, std::string& error);
    // The local copy of a bundle file (cache, then built-in), or empty.
    std::filesystem::path LocalBundlePath(const BundleInfo& b) const;
    bool IsCachedValid(const BundleInfo& b) const;
    bool IsBuiltinValid(const BundleInfo& b) const;
    void ReleaseProvider(const std::shared_ptr<AssetProvider>& p);
    void DropProvider(const std::shared_ptr<AssetProvider>& p);
    void UnloadAll();
    bool LoadBuiltinCatalog(std::string& error);
    // GET of a small remote file, main address then fallback; done(ok, body, error) on the main thread.
    void FetchText(const std::string& fileName, bool bust, int timeout, std::uint64_t maxBytes,
                   std::function<void(bool, std::string, std::string)> done);
    bool ReadManifestPair(const std::filesystem::path& dir, const std::string& version, std::unique_ptr<PackageManifest>& out,
                          std::string& error) const;
    std::shared_ptr<AsyncOperationBase> StartStep(StepOperation::Step step);
    bool RequireReady(StepOperation& op);

    std::string mName;
    EOperationStatus mInitStatus = EOperationStatus::None;
    EPlayMode mMode = EPlayMode::OfflinePlayMode;
    std::filesystem::path mEditorRoot, mBuiltinRoot, mCacheRoot;
    EFileVerifyLevel mCacheVerify = EFileVerifyLevel::Middle, mBuiltinVerify = EFileVerifyLevel::Middle;
    bool mHasBuiltin = false, mAppendExtension = false;
    std::uint64_t mBuiltinOffset = 0, mCacheOffset = 0;
    std::uint64_t mMaxVersionBytes = 1u << 20, mMaxManifestBytes = 16u << 20;
    std::shared_ptr<IRemoteServices> mRemote;
    std::map<std::string, CatalogEntry> mCatalog;
    std::unique_ptr<ScanResult> mScan;  // editor simulation
    std::unordered_map<std::string, size_t> mEditorIndex;  // address -> mScan->assets
    std::unique_ptr<PackageManifest> mManifest;
    std::unordered_map<std::string, std::shared_ptr<AssetProvider>> mProviders;
    std::unordered_map<std::string, std::shared_ptr<LoadedBundle>> mBundles;
    std::vector<std::weak_ptr<AsyncOperationBase>> mOperations;  // for Abort
    std::vector<std::uint64_t> mTransfers;                       // version/manifest requests in flight
    std::map<std::string, int> mActiveParts;                     // ".part" files being written
    std::shared_ptr<bool> mAlive;
    unsigned mGeneration = 0;
    unsigned mSceneLoads = 0;  // bumped by destroy: results of older requests are dropped
};

}  // namespace Engine::Package
