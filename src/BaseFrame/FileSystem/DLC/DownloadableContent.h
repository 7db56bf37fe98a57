/*
 * Puts typed access on top of untyped handle loading. The templates only carry T: synchronous
 * calls go through LoadSync and asynchronous ones through LoadAssetAsync, both of which work on
 * addresses and handles, and T returns when the object is read from the handle. Instances take a
 * longer path, in which the loaded template is copied, T is looked up on the copy and a tracer
 * records its key and package.
 */
#pragma once
// One content package by name: state, the four awaitable operations, loads addressed below its name, raw
// files, scenes and the hand-over of its script bundle to the class host. An attached package shares the
// default package's TarvikPackage and answers its state.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "BaseFrame/FileSystem/DLC/EDownloadableContentState.h"
#include "BaseFrame/FileSystem/DLC/PackageOperations.h"
#include "BaseFrame/FileSystem/DLC/TarvikPackage.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace Engine {
class TextAsset;
}

namespace Tarvik {

class AssetRefTracer;

class DownloadableContent : public std::enable_shared_from_this<DownloadableContent> {
public:
    static constexpr const char* sDefaultDLCName = "Default";
    static constexpr const char* sLanDLCName = "Lan";
    static constexpr const char* kLuaTag = "Lua";
    // Relative to the package, like any key: ReadResVersion loads it through GetAsset, which puts
    // the package name in front.
    static constexpr const char* kAppConfigs = "Configs/appConfigs.txt";

    explicit DownloadableContent(std::string name);
    DownloadableContent(std::string name, const std::shared_ptr<DownloadableContent>& parentDlc);

    std::string mName;
    // Separate from State(): set once SetUpEnv has succeeded, and cleared by CleanUp or when a
    // scene switch releases the package.
    bool mHasInitiated = false;
    // Guards against handing the scripts over twice; it is cleared together with mHasInitiated.
    bool mLuaLoaded = false;
    // Read by the scene switch when it decides whether to release the outgoing package. The
    // methods of this class test mAttached instead.
    bool IsAttach = false;
    // Each operation serves one run. OnlyCheckUpdate and LoadAndInit replace these pointers, so
    // keep a copy of the one being waited on instead of reading the member again.
    std::shared_ptr<DLCCheckUpdateOperation> CheckUpdateOp;
    std::shared_ptr<DLCUpdateOperation> UpdateOp;
    std::shared_ptr<SetUpEnvOperation> SetUpEnvOp;
    std::shared_ptr<SetUpLuaOperation> SetUpLuaOp;

    const std::string& GetName() const { return mName; }
    bool IsDefault() const { return mName == sDefaultDLCName; }
    EDownloadableContentState State() const;
    // Writes this object's own state. An attached package may go on reporting the default
    // package's state from State().
    void SetState(EDownloadableContentState s) { _state = s; }
    // Turns false again while a new version check runs, so it does not mean that a manifest was
    // once accepted.
    bool ManifestInitiated() const { return State() == EDownloadableContentState::ManifestChecked; }
    bool Initiated() const { return mHasInitiated; }
    void SetInitiated(bool v) { mHasInitiated = v; }
    bool HasInitiated() const { return mHasInitiated; }
    std::int64_t GetDownloadSize() const { return _package->DownloadSize(); }
    bool IsDownloading() const { return _package->DownloadStatus() == EOperationStatus::Processing; }
    double DownloadProgress() const { return _package->DownloadProgress(); }
    bool IsFileComplete() const;
    const std::shared_ptr<TarvikPackage>& Package() const { return _package; }

    Engine::Task<bool> Init();
    Engine::Routine CheckUpdate();
    Engine::Task<void> OnlyCheckUpdate();
    Engine::Routine UpdateAsset(std::function<void(float)> onPercentChange);
    Engine::Routine UpdateAsset();
    Engine::Routine UpdateLocalManifest();
    Engine::Task<bool> SetUpEnv();
    Engine::Task<void> SetUpLua();
    Engine::Task<void> LoadAndInit();

    // Synchronous typed load of key (none when missing or of another type).
    template <class T>
    T* GetAsset(const std::string& key) {
        // Not released here: the handle stays registered in the package cache, where later loads
        // of the same address find it.
        Engine::Package::AssetHandle h;
        if (!LoadAssetSync<T>(key, h)) return nullptr;
        return h.AssetObject<T>();
    }
    Engine::Object* GetObjectAsset(const std::string& key, const Engine::TypeInfo* type);
    template <class T>
    bool LoadAssetSync(const std::string& location, Engine::Package::AssetHandle& handle) {
        // The lambda is the only place where T reaches the load. It captures this without owning
        // it, which is enough because LoadSync calls it before returning.
        return LoadSync(location, handle, [this](const std::string& a) { return _package->LoadAssetSync<T>(a); });
    }
    template <class T>
    Engine::Task<T*> GetAssetAsync(std::string key) {
        auto self = shared_from_this();
        Engine::Package::AssetHandle h = co_await LoadAssetAsync(std::move(key));
        // The load itself knows nothing of T, which is applied only when the object is read from
        // the handle.
        co_return h.IsValid() ? h.AssetObject<T>() : nullptr;
    }
    // The handle of an asynchronous load of any type (invalid when it failed).
    Engine::Task<Engine::Package::AssetHandle> LoadAssetAsync(std::string location);
    std::shared_ptr<AsyncLoadOperation> CoLoadAsset(const std::string& key, const Engine::TypeInfo* type);

    // The unnamed pointer is never read. It lets a caller have T deduced from an argument, which
    // may be null.
    template <class T>
    T* Instantiate(const std::string& key, T* /*t*/, Engine::Transform* parent) {
        Engine::Package::AssetHandle h;
        if (!LoadAssetSync<T>(key, h)) return nullptr;
        return InstanceOf<T>(key, h, parent);
    }
    Engine::Object* InstantiateObject(const std::string& key, Engine::Object* t, Engine::Transform* parent) {
        return Instantiate<Engine::Object>(key, t, parent);
    }
    template <class T>
    Engine::Task<T*> LoadInstanceAsync(std::string key, Engine::Transform* parent) {
        auto self = shared_from_this();
        // The parent may be destroyed while the load is pending, so it is held as a Ref and read
        // again only after the wait.
        Engine::Ref<Engine::Transform> p(parent);
        // The asset is the template, whatever type the instance is asked as.
        Engine::Package::AssetHandle h = co_await LoadAssetAsync(key);
        if (!h.IsValid()) co_return nullptr;
        co_return InstanceOf<T>(key, h, p.get());
    }

    bool LoadRawAssetSync(const std::string& location, Engine::Package::AssetHandle& handle);
    std::string GetRawFilePath(const std::string& key);
    std::shared_ptr<LoadSceneOperation> LoadSceneAsync(const std::string& dirName, const std::string& sceneName);
    std::shared_ptr<LoadSceneOperation> CoLoadScene(const std::string& dirName, const std::string& sceneName) {
        return LoadSceneAsync(dirName, sceneName);
    }
    int ReadResVersion();

    // These three calls pass the location on unchanged, while the loads above cache under a full
    // address. Callers must therefore include the prefix: "Default/Configs/appConfigs.txt" finds
    // what GetAsset stored for "Configs/appConfigs.txt" in package "Default". Raw files need the
    // RawName prefix.
    void AddAssetHandle(const std::string& location, const Engine::Package::AssetHandle& h, bool isRaw) {
        _package->AddAssetHandle(location, h, isRaw);
    }
    void RemoveAssetHandle(const std::string& location, const Engine::Package::AssetHandle& h, bool isRaw) {
        _package->RemoveAssetHandle(location, h, isRaw);
    }
    Engine::Package::AssetHandle GetAssetHandle(const std::string& location, bool isRaw) const {
        return _package->GetAssetHandle(location, isRaw);
    }

    void ReleaseAll();
    void CleanUp();
    void ReleaseAll_Impl();
    void UnloadAllUnused();
    Engine::Routine DestroyPackage();
    void RemoveAsset(const std::string&) {}
    void CreateObjectRef(AssetRefTracer*) {}
    void ReleaseObjectRef(AssetRefTracer*) {}
    void LoadDll() {}

    // Hands every text of the script bundle to the class host's loader, in order.
    static void LoadClass(const std::vector<Engine::TextAsset*>* assets);

private:
    Engine::Task<void> CheckUpdate_Impl();
    bool LoadSync(const std::string& location, Engine::Package::AssetHandle& handle,
                  const std::function<Engine::Package::AssetHandle(const std::string&)>& load);
    Engine::GameObject* InstantiateHandle(const Engine::Package::AssetHandle& h, Engine::Transform* parent);
    // An instance of the template behind `h`, as the object or its component T (none without one).
    template <class T>
    T* InstanceOf(const std::string& key, const Engine::Package::AssetHandle& h, Engine::Transform* parent) {
        Engine::GameObject* go = InstantiateHandle(h, parent);
        if (!go) return nullptr;
        T* result = nullptr;
        // For these two types the new object is itself the answer. The constexpr test discards the
        // component lookup for them at compile time.
        if constexpr (std::is_same_v<T, Engine::GameObject> || std::is_same_v<T, Engine::Object>) result = go;
        else result = go->GetComponent<T>();
        // The tracer goes on the whole object even when the caller receives just a component of
        // it.
        if (result) AttachTracer(go, key);
        return result;
    }
    void AttachTracer(Engine::GameObject* go, const std::string& key);
    void MakeOperations();

    // For an attached package this is the parent's own object, so releasing through it affects
    // both.
    std::shared_ptr<TarvikPackage> _package;
    // Read through State() and not directly, because an attached package defers to the default
    // one.
    EDownloadableContentState _state = EDownloadableContentState::Valid;
    bool mAttached = false;  // shares the parent's package
};

}  // namespace Tarvik
