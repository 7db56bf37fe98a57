/*
 * Takes one content package from creation to loaded scripts, then serves its assets. Init
 * continues straight into the version check, so the state runs Valid, Initialized, VersionChecking
 * and then ManifestChecked or Failed. Downloads, handles and cached assets live in the
 * TarvikPackage, which attached packages borrow; on those, the public download, release and
 * destroy calls return without touching it. The coroutines begin with shared_from_this, which
 * keeps the object alive across their waits, so an instance must be owned by a shared_ptr before
 * one is called.
 */
#include "BaseFrame/FileSystem/DLC/DownloadableContent.h"

#include <chrono>
#include <charconv>
#include <set>
#include <stdexcept>

#include "BaseFrame/Common/BaseUtil.h"
#include "BaseFrame/Common/ConfigUtil.h"
#include "BaseFrame/FileSystem/FileSystem.h"
#include "BaseFrame/FileSystem/ResCache/AssetRefTracer.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Debug.h"
#include "platform/package/PackageAssets.h"

namespace Tarvik {

using Engine::Debug;
using Engine::Package::AssetHandle;

namespace {

const char* StatusName(EOperationStatus s) {
    switch (s) {
    case EOperationStatus::None: return "None";
    case EOperationStatus::Processing: return "Processing";
    case EOperationStatus::Succeed: return "Succeed";
    case EOperationStatus::Failed: return "Failed";
    }
    // Reached for a value the switch does not list, since an enum can hold any number of its
    // underlying type.
    return "None";
}

// Call this before the handle is released, because error and status are read from it; both load
// paths keep that order.
void LogLoadFailure(const std::string& address, const AssetHandle& h) {
    Debug::Log(address);
    Debug::Log(h.LastError());
    Debug::Log(StatusName(h.Status()));
}

}  // namespace

DownloadableContent::DownloadableContent(std::string name) : mName(std::move(name)) {
    MakeOperations();
    _package = std::make_shared<TarvikPackage>(mName);
    _state = EDownloadableContentState::Valid;
}

DownloadableContent::DownloadableContent(std::string name, const std::shared_ptr<DownloadableContent>& parentDlc)
    : mName(std::move(name)) {
    // Checked first because the package below is taken from the parent.
    if (!parentDlc) throw std::invalid_argument("attached package " + mName + " without a parent package");
    MakeOperations();
    _package = parentDlc->_package;
    // Starts past Valid, as the parent owns initialisation. State() returns this value only while
    // no other package is registered as the default.
    _state = EDownloadableContentState::Initialized;
    mAttached = true;
}

// The operations get a raw pointer because shared_from_this cannot work while a constructor runs.
// An owning pointer would also form a cycle, since this object owns the operations. Each one locks
// the package itself when it starts.
void DownloadableContent::MakeOperations() {
    CheckUpdateOp = std::make_shared<DLCCheckUpdateOperation>(this);
    UpdateOp = std::make_shared<DLCUpdateOperation>(this);
    SetUpEnvOp = std::make_shared<SetUpEnvOperation>(this);
    SetUpLuaOp = std::make_shared<SetUpLuaOperation>(this);
}

EDownloadableContentState DownloadableContent::State() const {
    if (mAttached) {
        auto def = FileSystem::Get().GetDefaultDLC();
        // The comparison with this stops endless recursion in case an attached package is itself
        // registered as the default.
        if (def && def.get() != this) return def->State();
    }
    return _state;
}

// Complete means nothing is left to fetch or the last download succeeded. A package of size 0 is
// therefore complete without any download having run, which DLCUpdateOperation relies on when it
// skips the download.
bool DownloadableContent::IsFileComplete() const {
    const DownloadableContent* target = this;
    std::shared_ptr<DownloadableContent> def;
    if (mAttached && (def = FileSystem::Get().GetDefaultDLC())) target = def.get();
    const auto& pkg = target->_package;
    return pkg->DownloadSize() == 0 || pkg->DownloadStatus() == EOperationStatus::Succeed;
}

Engine::Task<bool> DownloadableContent::Init() {
    auto self = shared_from_this();
    // True means only that initialisation is behind us: a package whose version check ended in
    // Failed also returns true here. When InitializeAsync fails the state stays Valid, so a later
    // call tries again.
    if (State() != EDownloadableContentState::Valid) co_return true;
    if (!co_await _package->InitializeAsync()) co_return false;
    // Must be set before the check: CheckUpdate_Impl calls Init while the state is Valid, and the
    // two would otherwise call each other without end.
    _state = EDownloadableContentState::Initialized;
    Debug::Log("资源包初始化成功！");
    co_await CheckUpdate_Impl();
    // No browser preload: packages here are local files or HTTP downloads on every platform.
    co_return true;
}

Engine::Task<void> DownloadableContent::CheckUpdate_Impl() {
    auto self = shared_from_this();
    Debug::Log("------ CheckUpdate_Impl ------");
    if (State() == EDownloadableContentState::Valid) {
        co_await Init();
        // Still Valid means that initialisation failed, so there is nothing to check; the state is
        // left alone for a later retry.
        if (State() == EDownloadableContentState::Valid) co_return;
    }
    _state = EDownloadableContentState::VersionChecking;
    const bool ok = co_await _package->CheckUpdate();
    _state = ok ? EDownloadableContentState::ManifestChecked : EDownloadableContentState::Failed;
}

Engine::Routine DownloadableContent::CheckUpdate() {
    auto self = shared_from_this();
    if (mAttached) co_return;
    Engine::Task<void> t = CheckUpdate_Impl();
    // The task is a named local so that it outlives the wait and its result can be read
    // afterwards.
    co_await Engine::TaskWaitable<void>(t);
    t.GetResult();
}

// Builds a new operation per call because _over is never reset and a used one would end the wait
// at once. The local pointer keeps it alive if CheckUpdateOp is replaced meanwhile. The outcome is
// left in CheckUpdateOp->Result.
Engine::Task<void> DownloadableContent::OnlyCheckUpdate() {
    auto self = shared_from_this();
    auto op = std::make_shared<DLCCheckUpdateOperation>(this);
    CheckUpdateOp = op;
    op->Start();
    co_await *op;
}

Engine::Routine DownloadableContent::UpdateAsset(std::function<void(float)> onPercentChange) {
    auto self = shared_from_this();
    if (mAttached) co_return;
    // Passing an empty function removes the callback of an earlier call, so a stale listener is
    // not invoked.
    if (onPercentChange)
        _package->OnDownloadProgressCallback = [cb = std::move(onPercentChange)](double p) { cb(static_cast<float>(p)); };
    else
        _package->OnDownloadProgressCallback = nullptr;
    co_await UpdateAsset();
}

// Gives back no outcome: callers read it from the package's download status or from
// IsFileComplete.
Engine::Routine DownloadableContent::UpdateAsset() {
    auto self = shared_from_this();
    if (mAttached) co_return;
    _package->BeginDownload();
    co_await _package->YieldDownload();
    // Unused bundles are cleared only after a run that succeeded: a failed run keeps the last good version's files.
    if (_package->DownloadStatus() == EOperationStatus::Succeed) {
        co_await Engine::TaskWaitable<bool>(_package->ClearCacheBundleFilesAsync());
    }
}

Engine::Routine DownloadableContent::UpdateLocalManifest() {
    auto self = shared_from_this();
    Engine::Task<bool> t = _package->UpdateLocalManifest();
    co_await Engine::TaskWaitable<bool>(t);
    t.GetResult();
}

Engine::Task<bool> DownloadableContent::SetUpEnv() {
    auto self = shared_from_this();
    // A repeated call is logged but still reports success, since the environment is already there.
    // The flag is set only after Init returned true, so a failed attempt can be repeated, and
    // CleanUp clears it.
    if (mHasInitiated) {
        Debug::LogError("尝试多次加载同一DLC");
        co_return true;
    }
    const bool ok = co_await Init();
    if (ok) mHasInitiated = true;
    co_return ok;
}

Engine::Task<void> DownloadableContent::SetUpLua() {
    auto self = shared_from_this();
    if (mLuaLoaded) {
        Debug::LogError("尝试多次加载同一Lua");
        co_return;
    }
    const auto infos = _package->GetAssetInfos(kLuaTag);
    if (infos.empty()) throw std::runtime_error("package " + mName + " has no asset tagged \"Lua\"");
    // Counts the distinct bundles behind the tag. Assets in bundles 3, 3 and 5 give a set of two,
    // which logs an error, and only the bundle of the first asset is loaded.
    std::set<int> scriptBundles;
    for (const auto& info : infos) scriptBundles.insert(info.bundle);
    if (scriptBundles.size() > 1)
        Debug::LogError("package " + mName + ": assets tagged \"Lua\" in " + std::to_string(scriptBundles.size()) +
                        " bundles; only the bundle of " + infos.front().address + " is loaded");
    // One address is enough: the call brings in all assets of the bundle that holds it.
    AssetHandle all = _package->LoadAllAssetsAsync(infos.front().address);
    _package->All.push_back(all);
    co_await all.Completion();
    if (all.Status() != EOperationStatus::Succeed)
        throw std::runtime_error("script bundle of " + mName + " failed to load: " + all.LastError());
    std::vector<Engine::TextAsset*> texts;
    for (Engine::Object* o : all.AllAssetObjects()) {
        // A null object casts to null and is passed on, to be logged and skipped by LoadClass. A
        // real object of another type stops the set-up instead.
        auto* t = dynamic_cast<Engine::TextAsset*>(o);
        if (o && !t) throw std::runtime_error("script bundle of " + mName + " holds " + o->name() + ", not a text asset");
        texts.push_back(t);
    }
    if (!texts.empty()) LoadClass(&texts);
    // Set last, so any throw above leaves it false and SetUpLua can run again. A bundle without
    // texts also counts as loaded.
    mLuaLoaded = true;
}

void DownloadableContent::LoadClass(const std::vector<Engine::TextAsset*>* assets) {
    if (!assets) {
        Debug::LogError("没有找到lua脚本");
        return;
    }
    // Stays empty when the lookup below throws. The texts are then still walked and their null or
    // empty entries logged, but none is handed over.
    std::function<std::string(std::string)> loader;
    try {
        loader = BaseUtil::GetHUDStaticDelegate<std::string(std::string)>("EasyLua.EasyLuaGlobal", "SLoadClass");
    } catch (const std::exception& e) {
        Debug::LogException(e);
    }
    // The steady clock is not moved by changes to the system time. The milliseconds are joined
    // straight to the message, so 125 ms reads "End Load Lua125".
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    };
    Debug::LogError("Start Load Lua" + elapsed());
    for (Engine::TextAsset* asset : *assets) {
        if (!asset) {
            Debug::LogError("代码文件为空");
            continue;
        }
        const std::string text(asset->text());
        if (text.empty()) {
            Debug::LogError("empty lua file: " + asset->name());
            continue;
        }
        if (!loader) continue;
        try {
            loader(text);
        } catch (...) {
            Debug::LogError("载入lua代码文件时错误" + asset->name());
            // Rethrown after naming the script, so SetUpLua fails as a whole. Texts before this
            // one have already been handed over, and a retry hands them over again.
            throw;
        }
    }
    Debug::LogError("End Load Lua" + elapsed());
}

// Runs update, environment and scripts strictly in that order and stops if the update left files
// missing. The new operations are stored in the members before the first one starts, so an
// observer can follow this run through them; the locals keep them alive if another call replaces
// the members.
Engine::Task<void> DownloadableContent::LoadAndInit() {
    auto self = shared_from_this();
    auto update = std::make_shared<DLCUpdateOperation>(this);
    auto env = std::make_shared<SetUpEnvOperation>(this);
    auto lua = std::make_shared<SetUpLuaOperation>(this);
    UpdateOp = update;
    SetUpEnvOp = env;
    SetUpLuaOp = lua;
    update->Start();
    co_await *update;
    if (!update->Result) co_return;
    env->Start();
    co_await *env;
    Engine::Task<void> t = lua->Start();  // its failure is logged by the operation
    // Waits on the operation's flag and not on the task, so a script failure does not leave this
    // coroutine as an exception.
    co_await *lua;
}

// The cache key is the full address: "Configs/appConfigs.txt" in package "Default" becomes
// "Default/Configs/appConfigs.txt". A cached handle is reused, and on success the caller gets the
// same handle the cache holds.
bool DownloadableContent::LoadSync(const std::string& location, AssetHandle& handle,
                                   const std::function<AssetHandle(const std::string&)>& load) {
    const std::string address = mName + "/" + location;
    handle = _package->GetAssetHandle(address, false);
    if (!handle.IsValid()) {
        handle = load(address);
        _package->AddAssetHandle(address, handle, false);
    } else if (!handle.IsDone()) {
        // An asynchronous load of this address is in flight: complete it now.
        AssetHandle now = load(address);
        // This second handle served only to finish the load; the status below is read from the
        // cached one.
        now.Release();
    }
    if (handle.Status() == EOperationStatus::Succeed) return true;
    LogLoadFailure(address, handle);
    // Failed handles leave the cache, so the next call for this address starts a new load instead
    // of meeting the old failure.
    _package->RemoveAssetHandle(address, handle, false);
    handle.Release();
    return false;
}

Engine::Object* DownloadableContent::GetObjectAsset(const std::string& key, const Engine::TypeInfo* type) {
    // Sprite alone is loaded as its own type. Any other type, or null, is loaded as a plain Object
    // and not checked against the request.
    if (type && type == Engine::TypeInfo::Get<Engine::Sprite>()) return GetAsset<Engine::Sprite>(key);
    return GetAsset<Engine::Object>(key);
}

Engine::Task<AssetHandle> DownloadableContent::LoadAssetAsync(std::string location) {
    auto self = shared_from_this();
    const std::string address = mName + "/" + location;
    AssetHandle handle = _package->GetAssetHandle(address, false);
    if (!handle.IsValid()) {
        handle = _package->LoadAssetAsync(address);
        // Cached before the wait, so a second request arriving meanwhile finds this handle and
        // waits for the same load.
        _package->AddAssetHandle(address, handle, false);
    }
    co_await handle.Completion();
    if (handle.Status() != EOperationStatus::Succeed) {
        LogLoadFailure(address, handle);
        _package->RemoveAssetHandle(address, handle, false);
        handle.Release();
        co_return AssetHandle();
    }
    co_return handle;
}

std::shared_ptr<AsyncLoadOperation> DownloadableContent::CoLoadAsset(const std::string& key, const Engine::TypeInfo* type) {
    // Passes the name and not this object: the operation looks the package up in FileSystem, so
    // one that is not registered there yields no asset.
    return std::make_shared<AsyncLoadOperation>(key, type, mName);
}

Engine::GameObject* DownloadableContent::InstantiateHandle(const AssetHandle& h, Engine::Transform* parent) {
    return h.InstantiateSync(parent);
}

void DownloadableContent::AttachTracer(Engine::GameObject* go, const std::string& key) {
    if (!go) return;
    auto* tracer = go->AddComponent<AssetRefTracer>();
    // This is the key as the caller gave it, without the package name in front.
    tracer->assetKey = key;
    tracer->DLC = shared_from_this();
}

bool DownloadableContent::LoadRawAssetSync(const std::string& location, AssetHandle& handle) {
    // Raw files are addressed below RawName instead of mName, and the true flag marks their
    // handles as raw in every cache call.
    const std::string address = _package->RawName + "/" + location;
    handle = _package->GetAssetHandle(address, true);
    if (!handle.IsValid()) {
        handle = _package->LoadRawAssetSync(address);
        _package->AddAssetHandle(address, handle, true);
    }
    if (handle.Status() == EOperationStatus::Succeed) return true;
    _package->RemoveAssetHandle(address, handle, true);
    handle.Release();
    return false;
}

std::string DownloadableContent::GetRawFilePath(const std::string& key) {
    AssetHandle h;
    // An empty path tells the caller that the load failed; nothing is logged in that case.
    if (!LoadRawAssetSync(key, h)) return "";
    const std::string path = h.GetRawFilePath();
    Debug::LogError("原生路径" + path);
    return path;
}

std::shared_ptr<LoadSceneOperation> DownloadableContent::LoadSceneAsync(const std::string& dirName, const std::string& sceneName) {
    // The operation appends the scene name itself: package "Default", directory "Scenes" and scene
    // "Main" give "Default/Scenes/Main".
    return std::make_shared<LoadSceneOperation>(_package, mName + "/" + dirName, sceneName, shared_from_this());
}

// Falls back to 1 whenever the asset, table, row or number is missing or malformed, so callers
// cannot tell a fallback from a real 1.
int DownloadableContent::ReadResVersion() {
    auto* t = GetAsset<Engine::TextAsset>(kAppConfigs);
    if (!t) return 1;
    auto table = ConfigUtil::ParseTable(t->text());
    if (!table) return 1;
    auto row = table->Find(std::string("1"));
    if (!row) return 1;
    const std::string v(ConfigUtil::Trim(row->GetColumnValue("ResVersion")));
    int n = 0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole text must be a number: "12" gives 12, while "12a" stops before its end and gives
    // 1. A value too large for int sets ec and also gives 1.
    if (v.empty() || ec != std::errc() || ptr != v.data() + v.size()) return 1;
    return n;
}

void DownloadableContent::ReleaseAll() {
    if (!mAttached) ReleaseAll_Impl();
}

// Clears the set-up flags even on an attached package, whose shared assets stay loaded, so
// environment and scripts can be set up again. The state is kept, so Init does not repeat a
// finished initialisation.
void DownloadableContent::CleanUp() {
    if (!mAttached) ReleaseAll_Impl();
    mHasInitiated = false;
    mLuaLoaded = false;
}

// Does not look at mAttached, so callers must decide first whether the package may be emptied.
// Cached handles go before the unload, which is not awaited and may still be running on return.
void DownloadableContent::ReleaseAll_Impl() {
    _package->ReleaseAll_Impl();
    if (_package->InitializeStatus() == EOperationStatus::Succeed) _package->UnloadAllAssetsAsync().Forget();
}

void DownloadableContent::UnloadAllUnused() {
    if (mAttached || _package->InitializeStatus() != EOperationStatus::Succeed) return;
    _package->UnloadUnusedAssetsAsync().Forget();
}

Engine::Routine DownloadableContent::DestroyPackage() {
    auto self = shared_from_this();
    // Destroying a borrowed package would take it from its owner and from everything else attached
    // to it.
    if (mAttached) co_return;
    co_await _package->DestroyAsync();
}

}  // namespace Tarvik
