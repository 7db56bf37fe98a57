/*
 * Keeps the registry of content packages and runs operations across all of them. Init must come
 * first: it cleans up earlier packages, starts the package manager if needed, brings up the
 * default package and then registers the attached ones against it. Names are unique, and packages
 * are visited in the order they were registered.
 */
#include "BaseFrame/FileSystem/FileSystem.h"

#include <algorithm>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/ConfigUtil.h"
#include "platform/core/Debug.h"
#include "platform/package/PackageManager.h"

namespace Tarvik {

using Engine::Debug;

FileSystem& FileSystem::Get() {
    static FileSystem* instance = new FileSystem();  // lives for the whole process
    return *instance;
}

Engine::Task<void> FileSystem::Init() {
    // The copy keeps the list stable and the packages alive while they clean up.
    const auto previous = mDLCs;
    for (const auto& [name, dlc] : previous) dlc->CleanUp();
    // Without this, a repeated Init would find the default name taken and AddDLC would return
    // null.
    mDLCs.clear();
    mAttachDLCs.clear();
    mDefaultDLC.reset();
    mCurrentDLC.reset();
    if (!Engine::Package::PackageManager::IsInitialized()) {
        Engine::Package::PackageManager::Initialize();
        Engine::Package::PackageManager::SetOperationSystemMaxTimeSlice(kOperationTimeSliceMs);
    }
    auto def = AddDLC(DownloadableContent::sDefaultDLCName);
    mDefaultDLC = def;
    co_await def->Init();
    const auto names = AppSettings::GetAttachDLCs();
    // Slots follow the configured names, so a refused name leaves a null: "A", "A", "B" gives A,
    // null, B.
    mAttachDLCs.assign(names.size(), nullptr);
    for (size_t i = 0; i < names.size(); ++i) {
        auto dlc = AddDLC(names[i], def);
        if (!dlc) continue;
        dlc->IsAttach = true;
        mAttachDLCs[i] = dlc;
    }
    mCurrentDLC = def;
}

bool FileSystem::CheckName(const std::string& name) const {
    if (ConfigUtil::IsBlank(name)) {
        Debug::LogError("empty dlc name");
        return false;
    }
    if (GetDLC(name)) {
        Debug::LogError("dlc already exists");
        return false;
    }
    return true;
}

std::shared_ptr<DownloadableContent> FileSystem::Register(const std::string& name, std::shared_ptr<DownloadableContent> dlc) {
    mDLCs.emplace_back(name, dlc);
    return dlc;
}

std::shared_ptr<DownloadableContent> FileSystem::AddDLC(const std::string& name) {
    if (!CheckName(name)) return nullptr;
    return Register(name, std::make_shared<DownloadableContent>(name));
}

// A null parent gives a plain, unattached package.
std::shared_ptr<DownloadableContent> FileSystem::AddDLC(const std::string& name,
                                                        const std::shared_ptr<DownloadableContent>& attachDlc) {
    if (!CheckName(name)) return nullptr;
    if (!attachDlc) return AddDLC(name);
    return Register(name, std::make_shared<DownloadableContent>(name, attachDlc));
}

std::shared_ptr<DownloadableContent> FileSystem::GetDLC(const std::string& name) const {
    for (const auto& [n, dlc] : mDLCs)
        if (n == name) return dlc;
    return nullptr;
}

// Lua is set up only after the environment succeeds. Without a default package this does nothing.
Engine::Task<void> FileSystem::SetUpDefaultDLCEnv() {
    auto def = mDefaultDLC;
    if (!def) co_return;
    if (co_await def->SetUpEnv()) co_await def->SetUpLua();
}

// Just marks the attached packages as initiated; no content is loaded. Null slots are skipped.
Engine::Task<void> FileSystem::SetUpAttachDLCEnv() {
    for (const auto& dlc : mAttachDLCs)
        if (dlc) dlc->mHasInitiated = true;
    co_return;
}

int FileSystem::GetDownloadingDlcNum() const {
    return static_cast<int>(std::count_if(mDLCs.begin(), mDLCs.end(), [](const auto& e) { return e.second->IsDownloading(); }));
}

void FileSystem::UnloadAllUnused() {
    const auto list = mDLCs;
    for (const auto& [name, dlc] : list) dlc->UnloadAllUnused();
}

// Waits for one package before starting the next, on a copy that outlasts suspensions. The
// packages stay registered.
Engine::Routine FileSystem::DestroyAllPackage() {
    const auto list = mDLCs;
    for (const auto& [name, dlc] : list) co_await dlc->DestroyPackage();
}

std::string FileSystem::ReplaceBackSlash(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void FileSystem::Clear() {
    mDLCs.clear();
    mAttachDLCs.clear();
    mDefaultDLC.reset();
    mCurrentDLC.reset();
}

}  // namespace Tarvik
