#pragma once
// The process-wide registry of content packages: starts the package manager, creates "Default" and the
// packages attached to it, keeps the current package, sets up boot content, forwards generic loads.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseFrame/FileSystem/DLC/DownloadableContent.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/core/Application.h"

namespace Tarvik {

class FileSystem {
public:
    static constexpr long long kOperationTimeSliceMs = 30;

    static FileSystem& Get();
    static FileSystem* GetPtr() { return &Get(); }

    Engine::Task<void> Init();
    std::shared_ptr<DownloadableContent> AddDLC(const std::string& name);
    std::shared_ptr<DownloadableContent> AddDLC(const std::string& name, const std::shared_ptr<DownloadableContent>& attachDlc);
    std::shared_ptr<DownloadableContent> GetDLC(const std::string& name) const;
    std::shared_ptr<DownloadableContent> GetDefaultDLC() const { return mDefaultDLC; }
    std::shared_ptr<DownloadableContent> GetCurrentDLC() const { return mCurrentDLC; }
    void SetCurrentDLC(std::shared_ptr<DownloadableContent> dlc) { mCurrentDLC = std::move(dlc); }

    Engine::Task<void> SetUpDefaultDLCEnv();
    Engine::Task<void> SetUpAttachDLCEnv();
    int GetDownloadingDlcNum() const;
    void UnloadAllUnused();
    Engine::Routine DestroyAllPackage();

    static std::string ReplaceBackSlash(std::string path);
    // The web-player build: follows the runtime platform.
    static bool IsWebGL() { return Engine::Application::platform() == Engine::RuntimePlatform::WebGLPlayer; }

    template <class T>
    T* GetAsset(const std::string& key) { return mDefaultDLC ? mDefaultDLC->GetAsset<T>(key) : nullptr; }
    template <class T>
    Engine::Task<T*> GetAssetAsync(std::string key) {
        auto dlc = mDefaultDLC;
        if (!dlc) co_return nullptr;
        co_return co_await dlc->GetAssetAsync<T>(std::move(key));
    }
    template <class T>
    Engine::Task<T*> LoadInstanceAsync(std::string key, Engine::Transform* parent) {
        auto dlc = mDefaultDLC;
        if (!dlc) co_return nullptr;
        co_return co_await dlc->LoadInstanceAsync<T>(std::move(key), parent);
    }
    // Instantiates the template key of the default package under parent; the instance's T, or none.
    template <class T>
    T* LoadInstanceComponent(const std::string& key, Engine::Transform* parent) {
        if (!mDefaultDLC || !mDefaultDLC->GetAsset<Engine::TemplateAsset>(key)) return nullptr;
        Engine::GameObject* go = mDefaultDLC->Instantiate<Engine::GameObject>(key, nullptr, parent);
        return go ? go->GetComponent<T>() : nullptr;
    }

    // Packages in registration order.
    const std::vector<std::pair<std::string, std::shared_ptr<DownloadableContent>>>& DLCs() const { return mDLCs; }
    const std::vector<std::shared_ptr<DownloadableContent>>& AttachDLCs() const { return mAttachDLCs; }
    // Forgets every package without touching the manager (after the manager itself was shut down).
    void Clear();

    std::shared_ptr<DownloadableContent> mDefaultDLC;
    std::vector<std::shared_ptr<DownloadableContent>> mAttachDLCs;
    std::shared_ptr<DownloadableContent> mCurrentDLC;

private:
    FileSystem() = default;
    std::shared_ptr<DownloadableContent> Register(const std::string& name, std::shared_ptr<DownloadableContent> dlc);
    bool CheckName(const std::string& name) const;

    std::vector<std::pair<std::string, std::shared_ptr<DownloadableContent>>> mDLCs;
};

}  // namespace Tarvik
