/*
 * Takes a named package, with a raw-file companion for one particular owner, from initialization
 * through version check, download and cache clearing to unloading. A check asks the server for a
 * version, loads its manifest and queues a downloader; if either request fails, it falls back to
 * the version on record, then to another complete cached version, and for the default package to
 * the built-in content. The queued downloaders are shared state: the status, size and progress
 * queries add them up, and a new check empties the list. Callers initialize first, then check,
 * begin and await the download, and clear the cache last.
 */
#include "BaseFrame/FileSystem/DLC/TarvikPackage.h"

#include <charconv>
#include <filesystem>
#include <stdexcept>

#include "BaseFrame/Common/AppSettings.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/package/PackageManager.h"
#include "platform/storage/PlayerPrefs.h"

namespace Tarvik {

using namespace Engine::Package;
using Engine::Debug;

std::string FileLuaOffsetDecryption::ReadFileData(const std::string&) const {
    throw std::logic_error("FileLuaOffsetDecryption: reading raw data is not implemented");
}
std::string FileLuaOffsetDecryption::ReadFileText(const std::string&) const {
    throw std::logic_error("FileLuaOffsetDecryption: reading text is not implemented");
}

// A null operation finishes at once. The final status is not reported, so code that needs the
// outcome uses Run instead.
Engine::Task<void> AwaitOperation(std::shared_ptr<AsyncOperationBase> op) {
    if (op) co_await op->Completion();
}

namespace {

// Waits for the operation and hands back its final status. The pointer must not be null; taking it
// by value keeps the operation alive in the coroutine while it is suspended.
template <class Op>
Engine::Task<EOperationStatus> Run(std::shared_ptr<Op> op) {
    co_await op->Completion();
    co_return op->Status();
}

// A failure line of the system followed by its reason.
std::string WithReason(const std::string& line, const std::string& reason) {
    return reason.empty() ? line : line + ": " + reason;
}

}  // namespace

// Reuses a package the manager already holds under the name and creates one when there is none, so
// a second wrapper for the same name shares the first one's package. Nothing is initialized here;
// InitializeAsync must run before content is used.
TarvikPackage::TarvikPackage(std::string name) : Name(std::move(name)) {
    RawName = Name + "_Raw";
    Package = PackageManager::TryGetPackage(Name);
    if (!Package) Package = PackageManager::CreatePackage(Name);
    if (Name == kRawPackageOwner) {
        RawPackage = PackageManager::TryGetPackage(RawName);
        if (!RawPackage) RawPackage = PackageManager::CreatePackage(RawName);
    }
}

// Turns a null package into an exception at the point of use. The pointers are raw ones obtained
// from the manager, and this class does not delete them.
TarvikPackage::PackagePtr TarvikPackage::Require(PackagePtr p) {
    if (!p) throw std::runtime_error("package not available");
    return p;
}

// The main package goes first, and the raw companion is not started if it fails.
Engine::Task<bool> TarvikPackage::InitializeAsync() {
    // Holds a reference for the length of the coroutine, so the object survives a suspension even
    // if the last outside owner lets go. The other member coroutines do the same, which means the
    // object must be owned by a shared_ptr.
    auto self = shared_from_this();
    bool result = true;
    if (Package) result = co_await InitPackage(Name, Package, false);
    if (result && RawPackage) result = co_await InitPackage(RawName, RawPackage, true);
    co_return result;
}

// Builds the play-mode parameters for one package and starts it. The editor simulates a build from
// a local folder; otherwise files come from the server through a cache. The name is passed by
// value because it is still needed after the coroutine suspends.
Engine::Task<bool> TarvikPackage::InitPackage(std::string name, PackagePtr package, bool isRaw) {
    auto self = shared_from_this();
    InitializeParameters params;
    if (AppSettings::IsEditor()) {
        // The default package maps to the plain folder, "FrameWork/ResourceAsset", while a package
        // "Foo" maps to "FrameWork/ResourceAssetFoo".
        const std::filesystem::path folder =
            std::filesystem::path(Engine::Application::dataPath()) /
            ("FrameWork/ResourceAsset" + (name == kDefaultName ? std::string() : name));
        // With an error code the check does not throw: a path that cannot be examined counts as
        // not being a directory and ends in the same logged failure.
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            Debug::LogError("资源包初始化失败：" + folder.string() + "路劲不存在");
            co_return false;
        }
        SimulateBuildResult build = EditorSimulateModeHelper::SimulateBuild(name, folder);
        EditorSimulateModeParameters p;
        FileSystemParameters fs = FileSystemParameters::CreateDefaultEditorFileSystemParameters(build.packageRootDirectory);
        if (isRaw) fs.AddParameter("APPEND_FILE_EXTENSION", true);
        p.editorFileSystemParameters = fs;
        params = p;
    } else {
        const std::string base = GetPackageURL(name, IsDefault());
        // Main and fallback address are the same base, so a retry on the fallback goes to the same
        // place.
        auto remote = std::make_shared<RemoteServices>(base, base);
        Debug::Log(name + "的xia载路径是" + base);
        HostPlayModeParameters p;
        FileSystemParameters cache = FileSystemParameters::CreateDefaultCacheFileSystemParameters(remote);
        cache.verifyLevel = EFileVerifyLevel::Middle;
        if (isRaw) cache.AddParameter("APPEND_FILE_EXTENSION", true);
        p.cacheFileSystemParameters = cache;
        // The built-in file system is added for the default package alone, which is also the one
        // package ChangePackageToOffline accepts.
        if (IsDefault()) {
            FileSystemParameters builtin = FileSystemParameters::CreateDefaultBuildinFileSystemParameters();
            builtin.verifyLevel = EFileVerifyLevel::Middle;
            if (isRaw) builtin.AddParameter("APPEND_FILE_EXTENSION", true);
            p.buildinFileSystemParameters = builtin;
        }
        params = p;
    }
    // The cache parameters are filled in by the branch for real devices, so the limits must not be
    // touched in the editor. Without a valid setting they are 1 MiB (1048576 bytes) for the
    // version file and 16 MiB (16777216 bytes) for the manifest.
    if (!AppSettings::IsEditor()) {
        params.cacheFileSystemParameters->maxVersionBytes = ByteLimitSetting("maxVersionBytes", 1u << 20);
        params.cacheFileSystemParameters->maxManifestBytes = ByteLimitSetting("maxManifestBytes", 16u << 20);
    }
    auto op = package->InitializeAsync(params);
    co_await op->Completion();
    if (op->Status() == EOperationStatus::Succeed) co_return true;
    Debug::LogError("资源包初始化失败：" + op->Error());
    co_return false;
}

// The default package is addressed by application and resource version, other packages by their
// own DLC version. With application version "1.2" and resource version "5", the default path on
// Android ends in "/android/Default/1.2.5.0.0". Missing settings become empty text and raise no
// error here.
std::string TarvikPackage::GetPackageURL(const std::string& package, bool bIsDefault) {
    const std::string url = AppSettings::ReadURL().value_or("");
    const std::string os = AppSettings::IsIOS() ? "ios" : "android";
    if (bIsDefault)
        return url + "/" + os + "/" + package + "/" + AppSettings::GetAppVersion().value_or("") + "." +
               AppSettings::GetAppResVersion().value_or("") + ".0.0";
    return url + "/" + os + "/" + package + "/" + AppSettings::GetDLCVersion(package);
}

// Puts the version before the package name, the reverse of GetPackageURL. No slash is inserted
// after the CDN base, so the base has to bring its own.
std::string TarvikPackage::GetHostServerURL(const std::string& package) {
    return AppSettings::GetPlatformedCdn() + AppSettings::GetAppVersion().value_or("") + "." +
           AppSettings::GetAppResVersion().value_or("") + ".0.0/" + package;
}

// Reads the number in front of the first underscore: "12_3" gives 12, and "12" without an
// underscore also gives 12. Empty text, trailing characters as in "12a", or a number too large for
// int give 1. Throws for a null package.
int TarvikPackage::GetLocalResVersion(PackagePtr package) {
    const std::string v = Require(package)->GetPackageVersion();
    const std::string first = v.substr(0, v.find('_'));
    int n = 0;
    auto [ptr, ec] = std::from_chars(first.data(), first.data() + first.size(), n);
    // Comparing the end pointer rejects partly numeric text, which from_chars by itself would
    // accept up to the first bad character.
    if (ec != std::errc() || ptr != first.data() + first.size() || first.empty()) return 1;
    return n;
}

// The whole text must be a number above zero. A missing key, "0", "-1", "5x" or a value beyond 64
// bits all yield the fallback, so a bad setting cannot turn the limit into zero.
std::uint64_t TarvikPackage::ByteLimitSetting(const std::string& key, std::uint64_t fallback) {
    const std::string text = AppSettings::GetValue(key).value_or("");
    std::uint64_t n = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && ptr == text.data() + text.size() && n > 0 ? n : fallback;
}

// Stores the version under a key per package, such as "GAME_VERSION_Default". UpdateLocalManifest
// reads this key when the server cannot be used.
bool TarvikPackage::RecordVersion(const std::string& package, const std::string& version) {
    Engine::PlayerPrefs::SetString(VersionPlayerPrefsKey + package, version);
    if (Engine::PlayerPrefs::Save()) return true;
    Debug::LogError(package + ": the version record " + version + " is not on disk; the files of the previous version are kept");
    return false;
}

// Creates a downloader for the package's current manifest and queues it without starting it, so
// the manifest must be loaded first. Pass withEnd for a version that is not yet on record; local
// versions pass false.
TarvikPackage::DownloaderPtr TarvikPackage::MakeDownloader(PackagePtr package, const std::string& version, bool withEnd) {
    DownloaderPtr d = package->CreateResourceDownloader(kDownloadMax, kDownloadRetry, kDownloadTimeout);
    // This object owns its downloaders, so a strong reference in their callbacks would form a
    // cycle and neither side would be freed.
    std::weak_ptr<TarvikPackage> weak = weak_from_this();
    // The downloader's own numbers are ignored: listeners get the progress over all queued
    // downloaders, not that of one package.
    d->OnDownloadProgressCallback = [weak](int, int, std::int64_t, std::int64_t) {
        if (auto self = weak.lock(); self && self->OnDownloadProgressCallback)
            self->OnDownloadProgressCallback(self->DownloadProgress());
    };
    if (withEnd) {
        const std::string pkgName = package->PackageName();
        // The version is recorded when the download succeeds, not when its manifest loads, so an
        // interrupted download leaves the previous record in place. Recording does not need the
        // wrapper; it is locked just to set the flag that makes ClearCacheBundleFilesAsync refuse.
        d->OnDownloadOverCallback = [weak, pkgName, version](bool succeed) {
            if (!succeed) return;
            Debug::Log(pkgName + "本地版本更新为" + version);
            // Durable before any file of the old version goes (the cache clear follows the download).
            if (!RecordVersion(pkgName, version))
                if (auto self = weak.lock()) self->mRecordNotSaved = true;
        };
    }
    DownloaderOperations.push_back(d);
    return d;
}

// Starts a fresh round: downloaders of an earlier check are dropped, and so is the flag left by a
// record that could not be saved.
Engine::Task<bool> TarvikPackage::CheckUpdate() {
    auto self = shared_from_this();
    DownloaderOperations.clear();
    mRecordNotSaved = false;
    // Both wrapped packages must pass: a failed main package is never hidden by its raw companion.
    bool result = false;
    if (Package) result = co_await CheckUpdate(Package);
    // The companion is checked even when the main package has failed, so both get their fallback
    // and their log lines. Main false and raw true gives false.
    if (RawPackage) {
        const bool raw = co_await CheckUpdate(RawPackage);
        result = (Package ? result : true) && raw;
    }
    co_return result;
}

// Asks for the remote version, then loads that version's manifest. Failure of either step leads to
// the local version, and the result is then whether that one can be used.
Engine::Task<bool> TarvikPackage::CheckUpdate(PackagePtr package) {
    auto self = shared_from_this();
    const std::string name = package->PackageName();
    auto v = package->RequestPackageVersionAsync(true, kVersionTimeout);
    if (co_await Run(v) != EOperationStatus::Succeed) {
        Debug::LogError(WithReason(name + "远端资源版本更新失败，尝试使用本地版本", v->Error()));
        co_return co_await UpdateLocalManifest(package);
    }
    const std::string version = v->PackageVersion;
    Debug::Log(name + "远端最新版本为: " + version);
    auto m = package->UpdatePackageManifestAsync(version, kManifestTimeout);
    if (co_await Run(m) != EOperationStatus::Succeed) {
        Debug::LogError(WithReason(name + "远端资源清单更新失败，尝试使用本地版本", m->Error()));
        co_return co_await UpdateLocalManifest(package);
    }
    MakeDownloader(package, version, true);
    co_return true;
}

// The same pass over both packages as in CheckUpdate, but without contacting the server for a
// version.
Engine::Task<bool> TarvikPackage::UpdateLocalManifest() {
    auto self = shared_from_this();
    DownloaderOperations.clear();
    bool result = false;
    if (Package) result = co_await UpdateLocalManifest(Package);
    if (RawPackage) {
        const bool raw = co_await UpdateLocalManifest(RawPackage);
        result = (Package ? result : true) && raw;
    }
    co_return result;
}

// Tries, in order, the recorded version, other cached versions, and for the default package the
// built-in content. True means that a manifest is loaded and a downloader is queued.
Engine::Task<bool> TarvikPackage::UpdateLocalManifest(PackagePtr package) {
    auto self = shared_from_this();
    const std::string name = package->PackageName();
    const bool isDefault = name == kDefaultName;
    const std::string version = Engine::PlayerPrefs::GetString(VersionPlayerPrefsKey + name, "");
    // No record means that no download has been registered as finished. Only the default package
    // can go on from here, since it has built-in content.
    if (version.empty()) {
        if (!isDefault) {
            Debug::LogError(name + "没有找到本地版本记录，需要更新资源！");
            co_return false;
        }
        Debug::Log("主包没有本地版本，使用离线包");
        co_return co_await ChangePackageToOffline(package);
    }
    auto m = package->UpdatePackageManifestAsync(version, kManifestTimeout);
    const bool loaded = co_await Run(m) == EOperationStatus::Succeed;
    std::string reason = m->Error();
    // A loaded manifest is not enough, because bundles it lists may be absent from disk. The
    // downloader carries no end callback, as this version is already on record.
    if (loaded && package->MissingBundleCount() == 0) {
        MakeDownloader(package, version, false);
        co_return true;
    }
    // The manifest did load, so the operation's error text does not explain the refusal; the
    // missing-file count replaces it.
    if (loaded) reason = "version " + version + " is not complete (" + std::to_string(package->MissingBundleCount()) + " files missing)";
    // The recorded version cannot run offline: the newest complete one on disk takes its place.
    Debug::LogError(name + ": " + reason);
    for (const std::string& other : package->CachedVersions()) {
        // The recorded version has just been tried and is skipped.
        if (other == version || !co_await UseCompleteVersion(package, other)) continue;
        Debug::LogWarning(name + ": using the complete local version " + other + " instead of " + version);
        // Moves the record to the version now in use, so the next local start tries it first.
        RecordVersion(name, other);
        co_return true;
    }
    if (isDefault) {
        Debug::Log(WithReason("主包本地版本加载失败，版本号：" + version + "，使用离线包", reason));
        if (co_await ChangePackageToOffline(package)) {
            // The built-in copy is what the client has: the broken record goes.
            Engine::PlayerPrefs::DeleteKey(VersionPlayerPrefsKey + name);
            Engine::PlayerPrefs::Save();
            co_return true;
        }
        // No built-in copy to run either: back to the server, so that a download can complete the package.
        co_await AwaitOperation(package->DestroyAsync());
        co_await InitPackage(name, package, false);
        co_return false;
    }
    Debug::LogError(WithReason(name + "加载本地资源清单文件失败，版本号：" + version + "，需要更新资源！", reason));
    co_return false;
}

// A manifest that loads but has missing bundles is refused, and no downloader is queued for it.
// The version is taken by value because the caller's string comes from a list that need not
// outlive a suspension.
Engine::Task<bool> TarvikPackage::UseCompleteVersion(PackagePtr package, std::string version) {
    auto self = shared_from_this();
    auto m = package->UpdatePackageManifestAsync(version, kManifestTimeout);
    if (co_await Run(m) != EOperationStatus::Succeed || package->MissingBundleCount() != 0) co_return false;
    MakeDownloader(package, version, false);
    co_return true;
}

// Restarts the default package on its built-in content: destroy, initialize in offline mode,
// request the version, load the manifest. The order matters, since each step works on the result
// of the one before. A failure returns false with the package left at that step.
Engine::Task<bool> TarvikPackage::ChangePackageToOffline(PackagePtr package) {
    auto self = shared_from_this();
    const std::string name = package->PackageName();
    if (name != kDefaultName) {
        Debug::LogError("非主包不允许改为offline,当前包" + name);
        co_return false;
    }
    co_await AwaitOperation(package->DestroyAsync());
    // Cached handles were obtained before the package was destroyed, so they are released and
    // forgotten; otherwise GetAssetHandle would keep returning them.
    auto& cache = name == Name ? AassetHandleDic : RawAssetHandleDic;
    for (auto& [location, handle] : cache) handle.Release();
    cache.clear();

    OfflinePlayModeParameters p;
    FileSystemParameters builtin = FileSystemParameters::CreateDefaultBuildinFileSystemParameters();
    builtin.verifyLevel = EFileVerifyLevel::Middle;
    p.buildinFileSystemParameters = builtin;
    auto init = package->InitializeAsync(p);
    if (co_await Run(init) != EOperationStatus::Succeed) {
        Debug::LogError(WithReason("离线主包初始化失败", init->Error()));
        co_return false;
    }
    auto v = package->RequestPackageVersionAsync(true, kVersionTimeout);
    if (co_await Run(v) != EOperationStatus::Succeed) {
        Debug::LogError(WithReason("离线主包资源清单更新失败", v->Error()));
        co_return false;
    }
    const std::string version = v->PackageVersion;
    Debug::Log("离线主包版本号加载成功：版本号：" + version);
    auto m = package->UpdatePackageManifestAsync(version, kManifestTimeout);
    if (co_await Run(m) != EOperationStatus::Succeed) {
        Debug::LogError(WithReason("离线主包manifest更新失败，版本号：" + version, m->Error()));
        co_return false;
    }
    Debug::Log("离线主包manifest加载成功");
    Debug::Log(name + ": no usable server or cached version, using the built-in content " + version);
    // No end callback is attached, so the built-in version is not written to the version record.
    MakeDownloader(package, version, false);
    co_return true;
}

// Combines both packages, with Failed ahead of Processing. Succeed needs both: main Succeed with
// raw None gives None.
EOperationStatus TarvikPackage::InitializeStatus() const {
    const EOperationStatus main = Package ? Package->InitializeStatus() : EOperationStatus::None;
    if (!RawPackage) return main;
    const EOperationStatus raw = RawPackage->InitializeStatus();
    if (main == EOperationStatus::Failed || raw == EOperationStatus::Failed) return EOperationStatus::Failed;
    if (main == EOperationStatus::Processing || raw == EOperationStatus::Processing) return EOperationStatus::Processing;
    if (main == EOperationStatus::Succeed && raw == EOperationStatus::Succeed) return EOperationStatus::Succeed;
    return EOperationStatus::None;
}

// One failed downloader decides the result at once. Otherwise a running one outranks one not yet
// started: Succeed, None and Processing give Processing, while Succeed and None give None.
EOperationStatus TarvikPackage::DownloadStatus() const {
    if (DownloaderOperations.empty()) return EOperationStatus::None;
    bool processing = false, notStarted = false;
    for (const auto& d : DownloaderOperations) {
        if (d->Status() == EOperationStatus::Failed) return EOperationStatus::Failed;
        processing |= d->Status() == EOperationStatus::Processing;
        notStarted |= d->Status() == EOperationStatus::None;
    }
    if (processing) return EOperationStatus::Processing;
    if (notStarted) return EOperationStatus::None;
    return EOperationStatus::Succeed;
}

// Returns -1 when no downloader is queued, which keeps "no check made" apart from 0, "nothing to
// download".
std::int64_t TarvikPackage::DownloadSize() const {
    if (DownloaderOperations.empty()) return -1;
    std::int64_t total = 0;
    for (const auto& d : DownloaderOperations) total += d->TotalDownloadBytes();
    return total;
}

// Weighs the packages by bytes instead of averaging their percentages: 30 of 100 bytes and 50 of
// 300 give 80/400, or 0.2.
double TarvikPackage::DownloadProgress() const {
    if (DownloaderOperations.empty()) return 0;
    std::int64_t done = 0;
    for (const auto& d : DownloaderOperations) done += d->CurrentDownloadBytes();
    return static_cast<double>(static_cast<float>(done) / static_cast<float>(DownloadSize()));
}

// Starts the queued downloaders without waiting for them; YieldDownload does the waiting.
void TarvikPackage::BeginDownload() {
    for (const auto& d : DownloaderOperations) d->BeginDownload();
}

Engine::Routine TarvikPackage::YieldDownload() {
    auto self = shared_from_this();
    // Works on a copy, because a new check may clear the member list while this routine is
    // suspended. The copied pointers also keep the downloaders alive.
    const auto list = DownloaderOperations;
    for (const auto& d : list) co_await std::shared_ptr<Engine::Waitable>(d);
}

// Run this after the download has ended, when its version is on record. If saving the record
// failed, nothing is cleared: the next start would still look for the old version's files.
Engine::Task<bool> TarvikPackage::ClearCacheBundleFilesAsync() {
    auto self = shared_from_this();
    if (mRecordNotSaved) {
        Debug::LogError(Name + ": cache not cleared, the new version is not on record");
        co_return false;
    }
    bool result = true;
    for (PackagePtr p : {Package, RawPackage}) {
        if (!p) continue;
        // The version on record may differ from the one in use: its files stay too.
        const std::string recorded = Engine::PlayerPrefs::GetString(VersionPlayerPrefsKey + p->PackageName(), "");
        std::vector<std::string> keep;
        // Without a record the keep list stays empty and names no extra version to retain.
        if (!recorded.empty()) keep.push_back(recorded);
        auto op = p->ClearCacheBundleFilesAsync(EFileClearMode::ClearUnusedBundleFiles, keep);
        result = co_await Run(op) == EOperationStatus::Succeed;
        if (!result) Debug::LogWarning(p->PackageName() + ": cache not cleared: " + op->Error());
    }
    co_return result;
}

Engine::Task<bool> TarvikPackage::UnloadUnusedAssetsAsync() {
    auto self = shared_from_this();
    bool result = true;
    for (PackagePtr p : {Package, RawPackage})
        if (p) result = co_await Run(p->UnloadUnusedAssetsAsync()) == EOperationStatus::Succeed;
    co_return result;
}

Engine::Task<bool> TarvikPackage::UnloadAllAssetsAsync() {
    auto self = shared_from_this();
    bool result = true;
    for (PackagePtr p : {Package, RawPackage})
        if (p) result = co_await Run(p->UnloadAllAssetsAsync()) == EOperationStatus::Succeed;
    co_return result;
}

// Destroys the packages one after the other. Cached handles are not touched here; ReleaseAll_Impl
// does that.
Engine::Routine TarvikPackage::DestroyAsync() {
    auto self = shared_from_this();
    for (PackagePtr p : {Package, RawPackage})
        if (p) co_await std::shared_ptr<Engine::Waitable>(p->DestroyAsync());
}

// Releases the handles in the list and in both caches before emptying them. Afterwards
// GetAssetHandle finds nothing and returns an invalid handle.
void TarvikPackage::ReleaseAll_Impl() {
    for (auto& h : All) h.Release();
    All.clear();
    for (auto& [location, handle] : AassetHandleDic) handle.Release();
    // Raw-file handles are released as well, so their bundles can be unloaded.
    for (auto& [location, handle] : RawAssetHandleDic) handle.Release();
    AassetHandleDic.clear();
    RawAssetHandleDic.clear();
}

// The first handle for a location wins: emplace leaves an existing entry alone, so adding a second
// one has no effect on the cache.
void TarvikPackage::AddAssetHandle(const std::string& location, const AssetHandle& handle, bool isRaw) {
    (isRaw ? RawAssetHandleDic : AassetHandleDic).emplace(location, handle);
}

// Drops the cache entry by location and makes no Release call. An unknown location is ignored, and
// the handle argument plays no part in the choice.
void TarvikPackage::RemoveAssetHandle(const std::string& location, const AssetHandle&, bool isRaw) {
    (isRaw ? RawAssetHandleDic : AassetHandleDic).erase(location);
}

AssetHandle TarvikPackage::GetAssetHandle(const std::string& location, bool isRaw) const {
    const auto& dic = isRaw ? RawAssetHandleDic : AassetHandleDic;
    auto it = dic.find(location);
    return it == dic.end() ? AssetHandle() : it->second;
}

// Throws for packages without a companion, which the constructor creates for kRawPackageOwner
// alone.
AssetHandle TarvikPackage::LoadRawAssetSync(const std::string& location) {
    if (!RawPackage) throw std::runtime_error("package " + Name + " has no raw package");
    return RawPackage->LoadRawFileSync(location);
}

std::vector<AssetInfo> TarvikPackage::GetAssetInfos(const std::string& tag) const { return Require(Package)->GetAssetInfos(tag); }

AssetHandle TarvikPackage::LoadSceneAsync(const std::string& key) { return Require(Package)->LoadSceneAsync(key, false, false, false, 0); }

// Returns the main package's version, or empty text on failure. The companion's version is not
// returned or compared, but if its request fails the result is cleared as well.
Engine::Task<std::string> TarvikPackage::RequestPackageVersionAsync() {
    auto self = shared_from_this();
    std::string version;
    if (Package) {
        auto v = Package->RequestPackageVersionAsync(true, kVersionTimeout);
        if (co_await Run(v) == EOperationStatus::Succeed) version = v->PackageVersion;
    }
    if (RawPackage) {
        auto v = RawPackage->RequestPackageVersionAsync(true, kVersionTimeout);
        if (co_await Run(v) != EOperationStatus::Succeed) version.clear();
    }
    co_return version;
}

// Applies the one given version to both packages. Unlike CheckUpdate it queues no downloader and
// has no local fallback.
Engine::Task<bool> TarvikPackage::UpdatePackageManifestAsync(std::string packageVersion, int timeout) {
    auto self = shared_from_this();
    bool result = true;
    for (PackagePtr p : {Package, RawPackage})
        if (p) result = co_await Run(p->UpdatePackageManifestAsync(packageVersion, timeout)) == EOperationStatus::Succeed;
    co_return result;
}

}  // namespace Tarvik
