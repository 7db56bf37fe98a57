/*
 * Exposes the content-package library to scripts by mapping C++ classes onto named Lua classes in
 * a given state. PublishFileSystem works through four groups in turn: the waitable operations, the
 * package object, the content package with its enum and tracer, and the registry. A script can
 * enter through the static Get on Tarvik.FileSystem, obtain a content package there and poll
 * keepWaiting on operations. Members are bound directly where their signature suits scripts;
 * lambdas adapt the others. The engine-side registration of the tracer is separate and needs no
 * Lua state.
 */
#include "BaseFrame/FileSystem/FileSystemLua.h"

#include "BaseFrame/FileSystem/FileSystem.h"
#include "BaseFrame/FileSystem/ResCache/AssetRefTracer.h"
#include "platform/package/PackageAssets.h"

namespace Tarvik {

namespace L = Engine::Lua;
using DLC = DownloadableContent;
using DLCPtr = std::shared_ptr<DownloadableContent>;

namespace {

// Turns the optional type name a script passes into an engine type descriptor. An omitted name
// becomes nullptr, so the asset calls below receive a null type instead of a failed lookup.
const Engine::TypeInfo* TypeOf(const std::optional<std::string>& name) {
    return name ? Engine::TypeInfo::Find(*name) : nullptr;
}

// CustomAsyncOperation goes first because the later classes name it, or DLCOperation, as their
// base. Keep a base above its derived classes when adding an operation.
void PublishOperations(L::LuaState& lua) {
    // keepWaiting is a property whose lambda runs on each read, so a script polling it in a loop
    // sees the current state and not a value stored at publication.
    L::Class<CustomAsyncOperation>(lua, "Tarvik.CustomAsyncOperation")
        .Ctor<>()
        .Property("keepWaiting", [](const CustomAsyncOperation& o) { return o.keepWaiting(); });
    // No base is declared here, so this class must publish its own keepWaiting to be polled like
    // the others. assetObject also has a setter, which lets a script supply or replace the result.
    // The second constructor argument may be left out as an empty optional; the two strings around
    // it are required.
    L::Class<AsyncLoadOperation>(lua, "Tarvik.AsyncLoadOperation")
        .Ctor<std::string, std::optional<std::string>, std::string>()
        .Property("keepWaiting", [](const AsyncLoadOperation& o) { return o.keepWaiting(); })
        .Property("assetObject", [](const AsyncLoadOperation& o) { return o.assetObject(); },
                  [](AsyncLoadOperation& o, Engine::Object* v) { o.SetAssetObject(v); });
    L::Class<LoadSceneOperation>(lua, "Tarvik.LoadSceneOperation")
        .Base<CustomAsyncOperation>()
        .Ctor<std::shared_ptr<TarvikPackage>, std::string, std::string, DLCPtr>()
        .Property("keepWaiting", [](const LoadSceneOperation& o) { return o.keepWaiting(); });
    // Published without a constructor: scripts can use such an operation but cannot create one.
    // The same holds for the set-up-environment, check-update and update operations below.
    L::Class<DLCOperation>(lua, "Tarvik.DLCOperation")
        .Base<CustomAsyncOperation>()
        .Property("keepWaiting", [](const DLCOperation& o) { return o.keepWaiting(); });
    // The constructor takes a plain DLC pointer, so the call itself hands over no shared
    // ownership, unlike LoadSceneOperation, which receives shared pointers.
    L::Class<SetUpLuaOperation>(lua, "Tarvik.SetUpLuaOperation")
        .Base<DLCOperation>()
        .Ctor<DLC*>()
        .Method("Start", &SetUpLuaOperation::Start);
    L::Class<SetUpEnvOperation>(lua, "Tarvik.SetUpEnvOperation").Base<DLCOperation>();
    // Result is exposed for reading only; scripts cannot overwrite the outcome of a check, and the
    // update operation follows the same rule.
    L::Class<DLCCheckUpdateOperation>(lua, "Tarvik.DLCCheckUpdateOperation")
        .Base<DLCOperation>()
        .Property("Result", [](const DLCCheckUpdateOperation& o) { return o.Result; });
    L::Class<DLCUpdateOperation>(lua, "Tarvik.DLCUpdateOperation")
        .Base<DLCOperation>()
        .Property("Result", [](const DLCUpdateOperation& o) { return o.Result; });
}

void PublishPackage(L::LuaState& lua) {
    // Name is a field and stays writable from scripts, while RawName is a property with a getter
    // alone. The two status values are cast to int because no script enum is published for them
    // here, so scripts compare them as numbers, and renumbering the C++ enums changes what those
    // scripts see.
    L::Class<TarvikPackage>(lua, "Tarvik.TarvikPackage")
        .Field("Name", &TarvikPackage::Name)
        .Property("RawName", [](const TarvikPackage& p) { return p.RawName; })
        .Property("IsDefault", &TarvikPackage::IsDefault)
        .Property("DownloadSize", &TarvikPackage::DownloadSize)
        .Property("DownloadProgress", &TarvikPackage::DownloadProgress)
        .Property("DownloadStatus", [](const TarvikPackage& p) { return static_cast<int>(p.DownloadStatus()); })
        .Property("InitializeStatus", [](const TarvikPackage& p) { return static_cast<int>(p.InitializeStatus()); })
        .Method("RequestPackageVersionAsync", &TarvikPackage::RequestPackageVersionAsync)
        .Method("UpdatePackageManifestAsync", &TarvikPackage::UpdatePackageManifestAsync)
        .Static("GetPackageURL", &TarvikPackage::GetPackageURL)
        .Static("GetHostServerURL", &TarvikPackage::GetHostServerURL);
}

void PublishDLC(L::LuaState& lua) {
    // The script-side State property exchanges these values. A state added to the C++ enum needs
    // an entry here before scripts can refer to it by name.
    L::Enum<EDownloadableContentState>(lua, "Tarvik.EDownloadableContentState")
        .Value("Valid", EDownloadableContentState::Valid)
        .Value("Initialized", EDownloadableContentState::Initialized)
        .Value("Failed", EDownloadableContentState::Failed)
        .Value("VersionChecking", EDownloadableContentState::VersionChecking)
        .Value("VersionChecked", EDownloadableContentState::VersionChecked)
        .Value("ManifestChecked", EDownloadableContentState::ManifestChecked);
    // UpdateAsset is listed twice, with and without the progress callback, because a member
    // pointer carries no default arguments. State and Initiated can be written by scripts, but
    // ManifestInitiated, Package and the download properties can only be read.
    L::Class<DLC>(lua, "Tarvik.DownloadableContent")
        .Ctor<std::string>()
        .Ctor<std::string, DLCPtr>()
        .Constant("sDefaultDLCName", std::string(DLC::sDefaultDLCName))
        .Constant("sLanDLCName", std::string(DLC::sLanDLCName))
        .Method("Init", &DLC::Init)
        .Method("GetDownloadSize", &DLC::GetDownloadSize)
        .Method("GetName", &DLC::GetName)
        .Method("IsDefault", &DLC::IsDefault)
        .Method("HasInitiated", &DLC::HasInitiated)
        .Method("CheckUpdate", &DLC::CheckUpdate)
        .Method("InstantiateObject", [](DLC& d, const std::string& key, Engine::Object* t, Engine::Transform* parent) {
            return d.InstantiateObject(key, t, parent);
        })
        .Method("Instantiate", [](DLC& d, const std::string& key, Engine::Object* t, Engine::Transform* parent) {
            // Makes the same call as InstantiateObject, under a second script name. Change both
            // lambdas together, or the two names will start to behave differently.
            return d.InstantiateObject(key, t, parent);
        })
        .Method("GetRawFilePath", &DLC::GetRawFilePath)
        .Method("GetObjectAsset", [](DLC& d, const std::string& key, std::optional<std::string> type) {
            // The script passes the type as text and TypeOf resolves it on each call, so a type
            // registered after publication can still be found.
            return d.GetObjectAsset(key, TypeOf(type));
        })
        .Method("CoLoadAsset", [](DLC& d, const std::string& key, std::optional<std::string> type) {
            return d.CoLoadAsset(key, TypeOf(type));
        })
        .Method("LoadSceneAsync", &DLC::LoadSceneAsync)
        .Method("CoLoadScene", &DLC::CoLoadScene)
        .Method("UnloadAllUnused", &DLC::UnloadAllUnused)
        .Method("DestroyPackage", &DLC::DestroyPackage)
        .Method("ReleaseAll", &DLC::ReleaseAll)
        .Method("RemoveAsset", &DLC::RemoveAsset)
        .Method("CleanUp", &DLC::CleanUp)
        .Method("ReleaseObjectRef", &DLC::ReleaseObjectRef)
        .Method("CreateObjectRef", &DLC::CreateObjectRef)
        .Method("SetUpEnv", &DLC::SetUpEnv)
        .Method("SetUpLua", &DLC::SetUpLua)
        .Method("UpdateAsset", [](DLC& d, std::function<void(float)> cb) { return d.UpdateAsset(std::move(cb)); })
        .Method("UpdateAsset", [](DLC& d) { return d.UpdateAsset(); })
        .Method("OnlyCheckUpdate", &DLC::OnlyCheckUpdate)
        .Method("LoadAndInit", &DLC::LoadAndInit)
        .Method("UpdateLocalManifest", &DLC::UpdateLocalManifest)
        .Method("ReadResVersion", &DLC::ReadResVersion)
        .Property("State", [](const DLC& d) { return d.State(); },
                  [](DLC& d, EDownloadableContentState s) { d.SetState(s); })
        .Property("IsFileComplete", &DLC::IsFileComplete)
        .Property("IsDownloading", &DLC::IsDownloading)
        .Property("DownloadProgress", &DLC::DownloadProgress)
        .Property("Initiated", &DLC::Initiated, &DLC::SetInitiated)
        .Property("ManifestInitiated", &DLC::ManifestInitiated)
        .Property("Package", [](const DLC& d) { return d.Package(); })
        .Field("IsAttach", &DLC::IsAttach)
        .Field("CheckUpdateOp", &DLC::CheckUpdateOp)
        .Field("UpdateOp", &DLC::UpdateOp)
        .Field("SetUpEnvOp", &DLC::SetUpEnvOp)
        .Field("SetUpLuaOp", &DLC::SetUpLuaOp);
    // Both fields are writable, and both must be set before the tracer's Start runs. Start creates
    // the object reference only when package and key are present, whereas OnDestroy would release
    // one even if the fields were filled later.
    L::Class<AssetRefTracer>(lua, "Tarvik.AssetRefTracer")
        .Base<Engine::MonoBehaviour>()
        .Field("assetKey", &AssetRefTracer::assetKey)
        .Field("DLC", &AssetRefTracer::DLC);
}

void PublishRegistry(L::LuaState& lua) {
    // Get hands out the registry's pointer, and the remaining instance methods are called on it.
    // AddDLC has two entries for the same reason as UpdateAsset: the attached package is optional
    // for scripts.
    L::Class<FileSystem>(lua, "Tarvik.FileSystem")
        .Static("Get", [] { return FileSystem::GetPtr(); })
        .Static("IsWebGL", &FileSystem::IsWebGL)
        .Static("ReplaceBackSlash", &FileSystem::ReplaceBackSlash)
        .Method("UnloadAllUnused", &FileSystem::UnloadAllUnused)
        .Method("DestroyAllPackage", &FileSystem::DestroyAllPackage)
        .Method("Init", &FileSystem::Init)
        .Method("GetDefaultDLC", &FileSystem::GetDefaultDLC)
        .Method("GetDLC", &FileSystem::GetDLC)
        .Method("GetCurrentDLC", &FileSystem::GetCurrentDLC)
        .Method("SetCurrentDLC", &FileSystem::SetCurrentDLC)
        .Method("AddDLC", [](FileSystem& fs, const std::string& name) { return fs.AddDLC(name); })
        .Method("AddDLC", [](FileSystem& fs, const std::string& name, DLCPtr attach) { return fs.AddDLC(name, attach); })
        .Method("SetUpDefaultDLCEnv", &FileSystem::SetUpDefaultDLCEnv)
        .Method("SetUpAttachDLCEnv", &FileSystem::SetUpAttachDLCEnv)
        .Method("GetDownloadingDlcNum", &FileSystem::GetDownloadingDlcNum);
}

}  // namespace

// Repeated calls are harmless because the tracer's own registration returns early once its type is
// known.
void RegisterFileSystemTypes() { RegisterAssetRefTracerType(); }

void PublishFileSystem(L::LuaState& lua) {
    PublishOperations(lua);
    PublishPackage(lua);
    PublishDLC(lua);
    PublishRegistry(lua);
}

}  // namespace Tarvik
