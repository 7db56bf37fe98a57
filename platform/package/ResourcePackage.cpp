/*
 * Takes one named package from initialization to loaded manifest, local bundles and unloading. The
 * usual order is InitializeAsync, RequestPackageVersionAsync to learn a version,
 * UpdatePackageManifestAsync to put its manifest in use, then CreateResourceDownloader for the
 * bundles not yet local. The work runs in operations handed to PackageManager, which pass results
 * on through mInitStatus, mMode and mManifest. Closures that may run late compare mAlive, and some
 * also mGeneration, before they touch the package: the first tells that the object is gone, the
 * second that it was aborted in between.
 */
#include "platform/package/ResourcePackage.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/net/HttpClient.h"
#include "platform/package/ContentFiles.h"
#include "platform/package/PackageInternals.h"
#include "platform/package/PackageManager.h"
#include "platform/package/ResourceDownloaderOperation.h"

namespace Engine::Package {
namespace {

// " 12_a\r\n" becomes "12_a"; a text of nothing but blanks becomes empty and is left for the
// caller's format check to judge.
std::string TrimText(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    return s.substr(i);
}

// Texts from outside go into messages only in a short, printable form.
std::string Quote(const std::string& s) {
    std::string out;
    // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 text, would
    // count as negative and all turn into '?'.
    for (char c : s.substr(0, 80)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return "'" + out + (s.size() > 80 ? "...'" : "'");
}

// "demo" and "12_a" give "demo_12_a", the common base of the .json and .hash files. CachedVersions
// takes this form apart again, so the two must change together.
std::string ManifestName(const std::string& pkg, const std::string& version) { return pkg + "_" + version; }

// A SHA-256 in hex takes 64 characters, so this leaves ample room for surrounding blanks while
// refusing a large reply.
constexpr std::uint64_t kMaxHashBytes = 1024;

// Orders version texts "{resource number}_{stamp}": higher number first, then the later text.
bool NewerVersion(const std::string& a, const std::string& b) {
    // Up to nine digits fit a 32-bit long, so stol cannot overflow. A head that is empty, longer
    // or not numeric ranks as -1, behind all numbered versions.
    auto number = [](const std::string& v) {
        const std::string head = v.substr(0, v.find('_'));
        if (head.empty() || head.size() > 9 || head.find_first_not_of("0123456789") != std::string::npos) return -1L;
        return std::stol(head);
    };
    const long na = number(a), nb = number(b);
    // "10_a" comes before "9_b", which a plain text comparison would reverse. With equal numbers,
    // "12_0300" comes before "12_0200".
    return na != nb ? na > nb : a > b;
}

}  // namespace

// The flag is shared with closures and downloaders, so it outlives the package and can tell them
// that it is gone.
ResourcePackage::ResourcePackage(std::string name) : mName(std::move(name)), mAlive(std::make_shared<bool>(true)) {}

// The flag drops last: operations ended by Abort still see a live package and can give back their
// entries in mActiveParts.
ResourcePackage::~ResourcePackage() {
    Abort();
    UnloadAll();
    *mAlive = false;
}

std::string ResourcePackage::GetPackageVersion() const { return mManifest ? mManifest->version : std::string(); }

// Registers the operation before starting it, so an Abort can reach it from the first moment. The
// list holds weak references and does not keep operations alive; expired ones are swept out here.
std::shared_ptr<AsyncOperationBase> ResourcePackage::StartStep(StepOperation::Step step) {
    auto op = std::make_shared<StepOperation>(std::move(step));
    std::erase_if(mOperations, [](const std::weak_ptr<AsyncOperationBase>& w) { return w.expired(); });
    mOperations.push_back(op);
    PackageManager::StartOperation(op);
    return op;
}

// Fails the operation itself when the package is not ready, so the caller has nothing left to do
// but return.
bool ResourcePackage::RequireReady(StepOperation& op) {
    if (mInitStatus == EOperationStatus::Succeed) return true;
    op.Fail("package not initialized: " + mName);
    return false;
}

// ---- initialisation ----

bool ResourcePackage::LoadBuiltinCatalog(std::string& error) {
    // A failed load leaves the catalog empty, not half filled: it is cleared at the start and
    // again in the catch. An empty catalog makes IsBuiltinValid refuse all bundles.
    mCatalog.clear();
    const auto file = mBuiltinRoot / "catalog.json";
    std::string text;
    if (!ContentFiles::ReadFile(file, text)) {
        error = "built-in catalog not found: " + file.string();
        return false;
    }
    try {
        auto j = nlohmann::json::parse(text);
        if (j.at("package").get<std::string>() != mName) throw std::runtime_error("catalog is for another package");
        for (const auto& f : j.at("files")) {
            std::string name = f.at("file").get<std::string>();
            // The name is later joined to the built-in root to form a path, so one bad name
            // rejects the whole catalog.
            if (!ContentFiles::IsValidBundleFileName(name)) throw std::runtime_error("bad file name");
            mCatalog[name] = CatalogEntry{f.at("size").get<std::int64_t>(), f.at("sha256").get<std::string>()};
        }
    } catch (const std::exception& e) {
        mCatalog.clear();
        error = "built-in catalog is not valid: " + file.string() + ": " + e.what();
        return false;
    }
    return true;
}

std::shared_ptr<AsyncOperationBase> ResourcePackage::InitializeAsync(const InitializeParameters& params) {
    // Allowed from None and after a failure. A call during or after a successful initialization
    // fails just its own operation and leaves the status as it is.
    if (mInitStatus == EOperationStatus::Succeed || mInitStatus == EOperationStatus::Processing) {
        return StartStep([name = mName](StepOperation& op) { op.Fail("package already initialized: " + name); });
    }
    // Set here and not inside the step, so a second call is refused even if the step has not run
    // yet.
    mInitStatus = EOperationStatus::Processing;
    mMode = params.mode;
    auto alive = mAlive;
    const unsigned gen = mGeneration;
    return StartStep([this, params, alive, gen](StepOperation& op) {
        // The status is left alone on this path, because after a destroy it may already belong to
        // a newer initialization.
        if (!*alive || gen != mGeneration) return op.Fail("package destroyed");
        std::string error;
        // Failures past this point set the status to Failed as well, which lets InitializeAsync be
        // called again.
        auto fail = [&](std::string e) {
            mInitStatus = EOperationStatus::Failed;
            op.Fail(std::move(e));
        };
        std::error_code ec;
        const std::string persistent = Application::persistentDataPath(), data = Application::dataPath();
        // Clears what an earlier initialization in another mode may have left behind.
        mHasBuiltin = false;
        mCatalog.clear();
        switch (params.mode) {
        case EPlayMode::EditorSimulateMode: {
            if (!params.editorFileSystemParameters) return fail("editor file system parameters missing");
            mEditorRoot = params.editorFileSystemParameters->root;
            mAppendExtension = params.editorFileSystemParameters->Option("APPEND_FILE_EXTENSION");
            if (!std::filesystem::is_directory(mEditorRoot, ec)) return fail("package folder not found: " + mEditorRoot.string());
            // The scan goes into a local first, so a failed one does not replace mScan.
            auto scan = std::make_unique<ScanResult>(ContentScanner::Scan(mName, mEditorRoot));
            if (!scan->error.empty()) return fail(scan->error);
            mScan = std::move(scan);
            mEditorIndex.clear();
            // Maps an address to its position in mScan->assets, so it has to be rebuilt whenever
            // mScan changes.
            for (size_t i = 0; i < mScan->assets.size(); ++i) mEditorIndex.emplace(mScan->assets[i].info.address, i);
            break;
        }
        case EPlayMode::HostPlayMode: {
            if (!params.cacheFileSystemParameters) return fail("cache file system parameters missing");
            const auto& cache = *params.cacheFileSystemParameters;
            // FetchText and the downloader use mRemote without a null test and rely on this check.
            if (!cache.remote) return fail("remote services missing");
            mRemote = cache.remote;
            mCacheVerify = cache.verifyLevel;
            mCacheOffset = cache.decryption ? cache.decryption->GetFileOffset() : 0;
            mAppendExtension = cache.Option("APPEND_FILE_EXTENSION");
            mMaxVersionBytes = cache.maxVersionBytes;
            mMaxManifestBytes = cache.maxManifestBytes;
            mCacheRoot = cache.root.empty() ? std::filesystem::path(persistent) / "ContentCache" / mName : cache.root;
            for (const char* sub : {"Manifests", "Bundles", "Temp"}) std::filesystem::create_directories(mCacheRoot / sub, ec);
            if (ec) return fail("cannot create the cache folder " + mCacheRoot.string() + ": " + ec.message());
            if (params.buildinFileSystemParameters) {
                const auto& b = *params.buildinFileSystemParameters;
                mBuiltinRoot = b.root.empty() ? std::filesystem::path(data) / "BuiltinContent" / mName : b.root;
                mBuiltinVerify = b.verifyLevel;
                mBuiltinOffset = b.decryption ? b.decryption->GetFileOffset() : 0;
                // A package without a built-in copy simply has none.
                mHasBuiltin = std::filesystem::is_directory(mBuiltinRoot, ec);
                // In this mode a bad catalog is just a warning: the bundles count as not built in
                // and get downloaded. mHasBuiltin stays true, so a built-in manifest can still be
                // used.
                if (mHasBuiltin && !LoadBuiltinCatalog(error)) {
                    Debug::LogWarning(error);
                    mCatalog.clear();
                }
            }
            break;
        }
        case EPlayMode::OfflinePlayMode: {
            if (!params.buildinFileSystemParameters) return fail("built-in file system parameters missing");
            const auto& b = *params.buildinFileSystemParameters;
            mBuiltinRoot = b.root.empty() ? std::filesystem::path(data) / "BuiltinContent" / mName : b.root;
            mBuiltinVerify = b.verifyLevel;
            mBuiltinOffset = b.decryption ? b.decryption->GetFileOffset() : 0;
            mAppendExtension = b.Option("APPEND_FILE_EXTENSION");
            if (!std::filesystem::is_directory(mBuiltinRoot, ec)) return fail("built-in content not found: " + mBuiltinRoot.string());
            // Here the built-in folder is the sole source, so a missing or bad catalog fails the
            // initialization.
            if (!LoadBuiltinCatalog(error)) return fail(error);
            mHasBuiltin = true;
            break;
        }
        }
        mInitStatus = EOperationStatus::Succeed;
        op.Succeed();
    });
}

// ---- remote texts ----

void ResourcePackage::FetchText(const std::string& fileName, bool bust, int timeout, std::uint64_t maxBytes,
                                std::function<void(bool, std::string, std::string)> done) {
    // Tries the main address, then the fallback, and passes `done` either the body or the last
    // error. After an abort or the end of the package `done` is not called. The timeout applies to
    // each attempt, so two slow addresses can take twice as long.
    std::vector<std::string> urls{mRemote->GetRemoteMainURL(fileName)};
    // When both addresses are equal, a failure is not repeated against the same one.
    if (std::string fb = mRemote->GetRemoteFallbackURL(fileName); fb != urls[0]) urls.push_back(fb);
    // The function sits in a shared holder so that the response callback can call it again for the
    // next address. It thereby holds itself, which is why both finishing paths reset it.
    auto attempt = std::make_shared<std::function<void(size_t, std::string)>>();
    auto alive = mAlive;
    const unsigned gen = mGeneration;
    *attempt = [this, urls, bust, timeout, maxBytes, done, alive, gen, attempt](size_t i, std::string lastError) {
        if (i >= urls.size()) {
            // Copied out first, because resetting the holder destroys the closure that owns
            // `done`.
            auto finish = done;
            auto self = attempt;
            *self = nullptr;  // breaks the self reference (this closure is gone after this line)
            return finish(false, {}, lastError);
        }
        Net::HttpRequest req;
        req.url = urls[i];
        req.hopRule = Net::RequireHttpsOrLoopback;
        // A changing query keeps caches on the way from answering with an old text: "demo.version"
        // becomes "demo.version?5000" at 5000 ms, or gets "&5000" if a query is already there.
        if (bust) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch()).count();
            req.url += (req.url.find('?') == std::string::npos ? "?" : "&") + std::to_string(ms);
        }
        req.timeoutSeconds = timeout;
        req.maxBodyBytes = maxBytes;
        // The id is known only after Send returns, but the callback needs it to remove itself from
        // mTransfers; the shared holder bridges the two.
        auto id = std::make_shared<std::uint64_t>(0);
        *id = PackageManager::Http().Send(req, [this, i, urls, done, alive, gen, attempt, id](Net::HttpResponse resp) {
            // mAlive has to be tested first, since reading mGeneration already needs the object. A
            // stale answer leaves without touching mTransfers, which Abort has emptied.
            if (!*alive || gen != mGeneration) return;
            std::erase(mTransfers, *id);
            auto next = attempt;  // keeps the chain alive while it runs
            if (resp.ok()) {
                auto finish = done;
                *next = nullptr;
                return finish(true, std::move(resp.body), {});
            }
            const std::string why = "GET " + urls[i] + ": " + resp.Describe();
            Debug::LogWarning(mName + ": " + why);
            (*next)(i + 1, why);
        });
        mTransfers.push_back(*id);
    };
    (*attempt)(0, {});
}

std::shared_ptr<RequestPackageVersionOperation> ResourcePackage::RequestPackageVersionAsync(bool appendTimeTicks, int timeout) {
    auto started = std::make_shared<bool>(false);
    auto alive = mAlive;
    auto op = std::make_shared<RequestPackageVersionOperation>(nullptr);
    // The step is stored in the operation itself, so a strong reference here would form a cycle
    // and keep it from being freed.
    std::weak_ptr<RequestPackageVersionOperation> weak = op;
    op->SetStep([this, started, alive, weak, appendTimeTicks, timeout](StepOperation& step) {
        // The step may be called again while the request is pending; the flag makes sure that a
        // single request goes out.
        if (*started) return;
        *started = true;
        auto self = weak.lock();
        if (!*alive) return step.Fail("package destroyed");
        if (!RequireReady(step)) return;
        // Shared by the built-in file and the server reply, so both pass the same trimming and
        // format check. The text ends up in file names later.
        auto accept = [self, name = mName](const std::string& text) {
            std::string v = TrimText(text);
            if (!ContentFiles::IsValidVersion(v)) return self->Fail("package version text is not valid: " + Quote(v));
            self->PackageVersion = v;
            self->Succeed();
        };
        switch (mMode) {
        case EPlayMode::EditorSimulateMode:
            // Editor mode has no version file; the fixed text merely labels the manifest made from
            // the scan.
            self->PackageVersion = "Simulate";
            return self->Succeed();
        case EPlayMode::OfflinePlayMode: {
            std::string text;
            if (!ContentFiles::ReadFile(mBuiltinRoot / (mName + ".version"), text))
                return self->Fail("built-in version file not found: " + (mBuiltinRoot / (mName + ".version")).string());
            return accept(text);
        }
        case EPlayMode::HostPlayMode:
            // The callback holds a strong reference, so the operation stays alive until the answer
            // arrives.
            FetchText(mName + ".version", appendTimeTicks, timeout, mMaxVersionBytes, [self, accept](bool ok, std::string body, std::string err) {
                if (!ok) return self->Fail("version request failed: " + err);
                accept(body);
            });
            return;
        }
    });
    // Registered by hand instead of through StartStep, because the caller gets the derived type
    // with its PackageVersion.
    mOperations.push_back(op);
    PackageManager::StartOperation(op);
    return op;
}

// ---- manifests ----

bool ResourcePackage::ReadManifestPair(const std::filesystem::path& dir, const std::string& version,
                                       std::unique_ptr<PackageManifest>& out, std::string& error) const {
    // Reads one version's .json and .hash from a folder. `out` is written only on success, and a
    // missing half counts as not found.
    const std::string base = ManifestName(mName, version);
    std::string json, hash;
    if (!ContentFiles::ReadFile(dir / (base + ".json"), json) || !ContentFiles::ReadFile(dir / (base + ".hash"), hash)) {
        error = "manifest not found: " + (dir / (base + ".json")).string();
        return false;
    }
    hash = TrimText(hash);
    // The hash covers the exact bytes of the file and is compared before parsing, so a damaged
    // file is reported as such and not as a JSON error.
    if (!ContentFiles::IsSha256Hex(hash) || ContentFiles::Sha256Hex(json) != hash) {
        error = "manifest hash does not match: " + base;
        return false;
    }
    auto m = PackageManifest::Parse(json, mName, version, error);
    if (!m) return false;
    out = std::make_unique<PackageManifest>(std::move(*m));
    return true;
}

// mManifest is replaced only after the new manifest is complete and checked. On failure the
// previous one stays in use.
std::shared_ptr<AsyncOperationBase> ResourcePackage::UpdatePackageManifestAsync(const std::string& version, int timeout) {
    auto started = std::make_shared<bool>(false);
    auto alive = mAlive;
    return StartStep([this, started, alive, version, timeout](StepOperation& op) {
        if (*started) return;
        *started = true;
        if (!*alive) return op.Fail("package destroyed");
        if (!RequireReady(op)) return;
        // The version becomes part of file names and request names below, so it is checked before
        // any of them is built.
        if (!ContentFiles::IsValidVersion(version)) return op.Fail("package version text is not valid: " + Quote(version));
        std::string error;
        std::unique_ptr<PackageManifest> m;
        switch (mMode) {
        case EPlayMode::EditorSimulateMode:
            m = std::make_unique<PackageManifest>(mScan->Manifest(version));
            break;
        case EPlayMode::OfflinePlayMode:
            if (!ReadManifestPair(mBuiltinRoot, version, m, error)) return op.Fail(error);
            break;
        case EPlayMode::HostPlayMode: {
            const auto dir = mCacheRoot / "Manifests";
            // Sources are tried from nearest to farthest: cache, built-in copy, server. A version
            // that is found intact locally needs no network.
            if (ReadManifestPair(dir, version, m, error)) break;
            std::error_code ec;
            if (std::filesystem::exists(dir / (ManifestName(mName, version) + ".json"), ec)) {
                // A damaged cached copy: drop it so the fresh one can take its place.
                Debug::LogWarning("dropping cached manifest: " + error);
                std::filesystem::remove(dir / (ManifestName(mName, version) + ".json"), ec);
                std::filesystem::remove(dir / (ManifestName(mName, version) + ".hash"), ec);
            }
            if (mHasBuiltin && ReadManifestPair(mBuiltinRoot, version, m, error)) break;
            // The HTTP callbacks outlive this call, so they need a strong reference; `op` is only
            // a plain one.
            auto self = std::static_pointer_cast<StepOperation>(op.shared_from_this());
            const std::string base = ManifestName(mName, version);
            // The small hash file comes first and the manifest is then measured against it, so a
            // bad hash text stops the update before the larger download.
            FetchText(base + ".hash", false, timeout, kMaxHashBytes, [this, self, base, version, timeout](bool ok, std::string hashText, std::string err) {
                if (!ok) return self->Fail("manifest hash request failed: " + err);
                std::string hash = TrimText(hashText);
                if (!ContentFiles::IsSha256Hex(hash)) return self->Fail("manifest hash text is not valid: " + base);
                FetchText(base + ".json", false, timeout, mMaxManifestBytes, [this, self, base, version, hash](bool ok2, std::string json, std::string err2) {
                    if (!ok2) return self->Fail("manifest request failed: " + err2);
                    if (ContentFiles::Sha256Hex(json) != hash) return self->Fail("manifest hash does not match: " + base);
                    std::string perr;
                    // A matching hash proves only that the two files belong together; Parse still
                    // checks package, version and content.
                    auto parsed = PackageManifest::Parse(json, mName, version, perr);
                    if (!parsed) return self->Fail(perr);
                    const auto dir2 = mCacheRoot / "Manifests";
                    // The hash goes last: a pair is complete only once both are there.
                    if (!ContentFiles::WriteFileAtomic(dir2 / (base + ".json"), json) ||
                        !ContentFiles::WriteFileAtomic(dir2 / (base + ".hash"), hash))
                        return self->Fail("cannot store the manifest in the cache: " + base);
                    // Put in use after both files are stored, so a cache that cannot be written
                    // fails the update and leaves the old manifest active.
                    mManifest = std::make_unique<PackageManifest>(std::move(*parsed));
                    self->Succeed();
                });
            });
            return;
        }
        }
        // Reached by the local sources that left the switch with break; the server path returns
        // earlier and sets the manifest in its callback.
        mManifest = std::move(m);
        op.Succeed();
    });
}

// Returns copies, which stay valid when another manifest takes over. Without a manifest the list
// is empty.
std::vector<AssetInfo> ResourcePackage::GetAssetInfos(const std::string& tag) const {
    std::vector<AssetInfo> out;
    if (!mManifest) return out;
    for (const AssetInfo* a : mManifest->AssetsWithTag(tag)) out.push_back(*a);
    return out;
}

bool ResourcePackage::CheckLocationValid(const std::string& location) const {
    return mManifest && mManifest->FindAsset(location) >= 0;
}

// ---- local files ----

bool ResourcePackage::IsCachedValid(const BundleInfo& b) const {
    // The verify level sets the cost. Low accepts any existing file, Middle also compares the
    // size, High also hashes the content. For a bundle of 500 bytes, a file of 300 passes at Low
    // and fails at the other two.
    if (mCacheRoot.empty()) return false;
    const auto path = mCacheRoot / "Bundles" / b.file;
    const std::int64_t size = ContentFiles::FileSize(path);
    if (size < 0) return false;
    if (mCacheVerify == EFileVerifyLevel::Low) return true;
    if (size != b.size) return false;
    return mCacheVerify != EFileVerifyLevel::High || ContentFiles::Sha256File(path) == b.sha256;
}

bool ResourcePackage::IsBuiltinValid(const BundleInfo& b) const {
    if (!mHasBuiltin) return false;
    auto it = mCatalog.find(b.file);
    // The catalog has to name the same size and hash as the manifest before the file is looked at;
    // this holds even at Low.
    if (it == mCatalog.end() || it->second.size != b.size || it->second.sha256 != b.sha256) return false;
    const auto path = mBuiltinRoot / b.file;
    const std::int64_t size = ContentFiles::FileSize(path);
    if (size < 0) return false;
    if (mBuiltinVerify == EFileVerifyLevel::Low) return true;
    if (size != b.size) return false;
    return mBuiltinVerify != EFileVerifyLevel::High || ContentFiles::Sha256File(path) == b.sha256;
}

// Prefers the cached copy over the built-in one. An empty path means that neither is usable. The
// mode is tested because mCacheRoot may still be set from an earlier initialization.
std::filesystem::path ResourcePackage::LocalBundlePath(const BundleInfo& b) const {
    if (mMode == EPlayMode::HostPlayMode && IsCachedValid(b)) return mCacheRoot / "Bundles" / b.file;
    if (IsBuiltinValid(b)) return mBuiltinRoot / b.file;
    return {};
}

// Outside host mode, or without a manifest, the list is empty and the downloader succeeds once
// begun. Nothing is transferred before BeginDownload.
std::shared_ptr<ResourceDownloaderOperation> ResourcePackage::CreateResourceDownloader(int maxNumber, int retries, int timeout) {
    std::vector<BundleInfo> files;
    if (mMode == EPlayMode::HostPlayMode && mInitStatus == EOperationStatus::Succeed && mManifest) {
        // Two bundles may name the same file; without this set, two jobs would write the same part
        // file.
        std::set<std::string> seen;
        for (const auto& b : mManifest->bundles)
            if (seen.insert(b.file).second && !IsCachedValid(b) && !IsBuiltinValid(b)) files.push_back(b);
    }
    auto op = std::make_shared<ResourceDownloaderOperation>(this, std::move(files), maxNumber, retries, timeout);
    mOperations.push_back(op);
    return op;
}

std::vector<std::string> ResourcePackage::CachedVersions() const {
    std::vector<std::string> out;
    if (mCacheRoot.empty()) return out;
    const std::string prefix = mName + "_";
    std::error_code ec;
    // With an error code passed in, a missing folder gives an empty loop instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(mCacheRoot / "Manifests", ec)) {
        const std::string f = e.path().filename().string();
        if (!f.starts_with(prefix) || !f.ends_with(".json")) continue;
        // "demo_12_a.json" has 14 characters; less 5 for "demo_" and 5 for ".json", 4 remain:
        // "12_a". Prefix and suffix cannot overlap, so the length does not go below zero. The
        // content is not read, so a listed version may still fail in ReadManifestPair.
        std::string v = f.substr(prefix.size(), f.size() - prefix.size() - 5);
        if (ContentFiles::IsValidVersion(v)) out.push_back(std::move(v));
    }
    std::sort(out.begin(), out.end(), NewerVersion);
    return out;
}

size_t ResourcePackage::MissingBundleCount() const {
    size_t n = 0;
    // Adds one for each bundle without a local path. At level High this hashes local files, so it
    // can be slow.
    if (mManifest)
        for (const auto& b : mManifest->bundles) n += LocalBundlePath(b).empty();
    return n;
}

// In modes other than ClearUnusedBundleFiles `keep` stays empty, so all bundles go except those in
// mBundles. The Manifests folder is not touched.
std::shared_ptr<AsyncOperationBase> ResourcePackage::ClearCacheBundleFilesAsync(EFileClearMode mode, std::vector<std::string> keepVersions) {
    auto alive = mAlive;
    return StartStep([this, alive, mode, keepVersions](StepOperation& op) {
        if (!*alive) return op.Fail("package destroyed");
        if (!RequireReady(op)) return;
        // The other modes have no cache to clear, which counts as success.
        if (mMode != EPlayMode::HostPlayMode) return op.Succeed();
        if (mode == EFileClearMode::ClearUnusedBundleFiles && !mManifest) return op.Fail("no manifest in use: " + mName);
        std::set<std::string> keep;
        if (mode == EFileClearMode::ClearUnusedBundleFiles) {
            // While the version in use is incomplete, the files of the last good one are all there is.
            for (const auto& b : mManifest->bundles)
                if (!IsCachedValid(b) && !IsBuiltinValid(b))
                    return op.Fail("version " + mManifest->version + " is not complete (" + b.file + "): nothing cleared");
            for (const auto& b : mManifest->bundles) keep.insert(b.file);
            for (const auto& v : keepVersions) {
                std::unique_ptr<PackageManifest> kept;
                std::string error;
                // A kept version whose manifest cannot be read is passed over, so its bundles are
                // not protected by it.
                if (ContentFiles::IsValidVersion(v) && ReadManifestPair(mCacheRoot / "Manifests", v, kept, error))
                    for (const auto& b : kept->bundles) keep.insert(b.file);
            }
        }
        std::error_code ec;
        // Paths are collected first and removed afterwards, because it is unspecified whether a
        // running directory iterator notices deletions.
        std::vector<std::filesystem::path> doomed;
        for (const auto& e : std::filesystem::directory_iterator(mCacheRoot / "Bundles", ec))
            if (!keep.count(e.path().filename().string()) && !mBundles.count(e.path().filename().string())) doomed.push_back(e.path());
        for (const auto& e : std::filesystem::directory_iterator(mCacheRoot / "Temp", ec))
            if (!mActiveParts.count(e.path().filename().string())) doomed.push_back(e.path());
        for (const auto& p : doomed) std::filesystem::remove_all(p, ec);
        op.Succeed();
    });
}

// ---- unload and destroy ----

void ResourcePackage::DropProvider(const std::shared_ptr<AssetProvider>& p) {
    // Gives back all that one load holds: its dependencies, its objects and its share in the
    // bundles. The caller takes it out of mProviders. Bundles merely lose a user here and stay in
    // mBundles until the caller erases them.
    p->invalid = true;
    for (auto& d : p->deps) d.Release();
    p->deps.clear();
    p->all.clear();
    for (auto& o : p->objects)
        if (o && !o->IsDestroyed()) Object::DestroyImmediate(o.get());
    p->objects.clear();
    p->objectAddresses.clear();
    for (auto& b : p->bundles) --b->users;
    p->bundles.clear();
}

void ResourcePackage::UnloadAll() {
    // The map is moved out first, so a change to mProviders while loads are completed and dropped
    // cannot disturb the loop.
    auto providers = std::move(mProviders);
    mProviders.clear();
    for (auto& [k, p] : providers) {
        // A load still running is ended as failed before its contents go, so it does not stay
        // pending forever.
        if (!p->IsDone()) p->Complete(EOperationStatus::Failed, "unloaded");
        DropProvider(p);
    }
    mBundles.clear();
}

void ResourcePackage::UnloadAllBundles(bool destroyObjects) {
    if (destroyObjects) return UnloadAll();
    // Keeps the loads and their objects and lets go of the bundles alone. Clearing each list along
    // with its count keeps a later DropProvider from subtracting the same user twice.
    for (auto& [k, p] : mProviders) {
        for (auto& b : p->bundles) --b->users;
        p->bundles.clear();
    }
    mBundles.clear();
}

std::shared_ptr<AsyncOperationBase> ResourcePackage::UnloadUnusedAssetsAsync() {
    auto alive = mAlive;
    return StartStep([this, alive](StepOperation& op) {
        if (!*alive) return op.Fail("package destroyed");
        // Dropping one load can free the loads it referenced: repeat until nothing changes.
        for (bool changed = true; changed;) {
            changed = false;
            for (auto it = mProviders.begin(); it != mProviders.end();) {
                // This copy keeps the load alive after the erase, so DropProvider can still work
                // on it.
                auto p = it->second;
                // A load still in progress stays even without references; a later call can collect
                // it once it is done.
                if (p->refCount <= 0 && p->IsDone()) {
                    it = mProviders.erase(it);
                    DropProvider(p);
                    changed = true;
                } else {
                    ++it;
                }
            }
        }
        // Runs after the loop, since dropping loads is what brings the user counts down to zero.
        std::erase_if(mBundles, [](const auto& kv) { return kv.second->users <= 0; });
        op.Succeed();
    });
}

// Unlike UnloadUnusedAssetsAsync, this ignores reference counts: loads still in use are dropped
// too.
std::shared_ptr<AsyncOperationBase> ResourcePackage::UnloadAllAssetsAsync() {
    auto alive = mAlive;
    return StartStep([this, alive](StepOperation& op) {
        if (!*alive) return op.Fail("package destroyed");
        UnloadAll();
        op.Succeed();
    });
}

// The generation goes up first, so an answer arriving during or after the cancellation is
// recognized as stale.
void ResourcePackage::Abort() {
    ++mGeneration;
    if (PackageManager::IsInitialized())
        for (auto id : mTransfers) PackageManager::Http().Cancel(id);
    mTransfers.clear();
    // Moved out before the loop because aborting a download runs its listener, which may start a
    // new operation and add to mOperations.
    auto ops = std::move(mOperations);
    mOperations.clear();
    for (auto& w : ops)
        if (auto op = w.lock(); op && !op->IsDone()) CallLogged([&] { op->InternalAbort(); });
}

// Resets the package but keeps the object. The status returns to None, so InitializeAsync can be
// called on it again.
std::shared_ptr<AsyncOperationBase> ResourcePackage::DestroyAsync() {
    auto alive = mAlive;
    auto op = std::make_shared<StepOperation>([this, alive](StepOperation& self) {
        if (!*alive) return self.Fail("package destroyed");
        // Comes before the rest is cleared, so running operations end while the data they refer to
        // still exists.
        Abort();
        UnloadAll();
        mManifest.reset();
        mScan.reset();
        mEditorIndex.clear();
        mCatalog.clear();
        mRemote.reset();
        mHasBuiltin = false;
        mInitStatus = EOperationStatus::None;
        self.Succeed();
    });
    // Not in mOperations: its own Abort must not end it.
    PackageManager::StartOperation(op);
    return op;
}

// Sums over all loads of the location, since mProviders may hold several under different keys. An
// unknown location gives 0.
int ResourcePackage::RefCount(const std::string& location) const {
    int n = 0;
    for (const auto& [k, p] : mProviders)
        if (p->location == location) n += p->refCount;
    return n;
}

}  // namespace Engine::Package
