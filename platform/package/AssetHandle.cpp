/*
 * Answers questions about one load by asking the provider behind the handle's shared state. The
 * queries go through IsValid or Status, so a released handle, or one whose provider was marked
 * invalid, gives None, null or empty values rather than stale results. Copies of a handle share
 * the state, so releasing one releases them all.
 */
#include "platform/package/AssetHandle.h"

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/package/AssetFactories.h"
#include "platform/package/PackageInternals.h"
#include "platform/package/ResourcePackage.h"

namespace Engine::Package {

bool AssetHandle::IsValid() const { return mState && mState->provider && !mState->released && !mState->provider->invalid; }

EOperationStatus AssetHandle::Status() const { return IsValid() ? mState->provider->Status() : EOperationStatus::None; }

std::string AssetHandle::LastError() const {
    // A default-made handle ends here; the next line is for one that had a load and lost it.
    if (!mState || !mState->provider) return "invalid handle";
    if (!IsValid()) return "handle released or its package unloaded";
    return mState->provider->Error();
}

bool AssetHandle::IsDone() const { return IsValid() && mState->provider->IsDone(); }

Engine::Task<void> AssetHandle::Completion() const {
    // Already complete, so awaiting a dead handle does not hang.
    if (!IsValid()) return Engine::Task<void>::CompletedTask();
    return mState->provider->Completion();
}

Object* AssetHandle::AssetObject() const {
    if (Status() != EOperationStatus::Succeed) return nullptr;
    auto& p = *mState->provider;
    std::vector<Object*> objs;
    // The provider keeps ownership and these pointers are only borrowed. Without a pick function
    // the first object is returned.
    for (auto& o : p.objects) objs.push_back(o.get());
    if (objs.empty()) return nullptr;
    return mState->pick ? mState->pick(objs) : objs.front();
}

std::vector<Object*> AssetHandle::AllAssetObjects() const {
    if (Status() != EOperationStatus::Succeed) return {};
    return mState->provider->all;
}

std::string AssetHandle::GetRawFilePath() const {
    return Status() == EOperationStatus::Succeed ? mState->provider->rawPath : std::string();
}

std::string AssetHandle::GetRawFileText() const {
    std::string path = GetRawFilePath(), text;
    if (path.empty()) return {};
    // Binary mode and appending by count keep zero bytes and line ends as they are. A file that
    // cannot be opened and an empty one both give an empty string.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

GameObject* AssetHandle::InstantiateSync(Transform* parent) const {
    Object* asset = AssetObject();
    // Also taken while the load is still running.
    if (!asset) {
        Debug::LogError("cannot instantiate: " + LastError());
        return nullptr;
    }
    auto fn = AssetFactories::instantiator();
    std::string error;
    GameObject* go = fn ? fn(asset, parent, error) : nullptr;
    if (!go) Debug::LogError("cannot instantiate " + asset->name() + ": " + (fn ? error : std::string("no template layer")));
    return go;
}

std::string AssetHandle::SceneName() const {
    return Status() == EOperationStatus::Succeed ? mState->provider->sceneName : std::string();
}

void AssetHandle::Release() {
    if (!mState || mState->released) return;
    // Set before the provider is handed back, so a second or nested call stops above. The package
    // is not touched through an invalid provider, since it may already be destroyed.
    mState->released = true;
    auto p = mState->provider;
    if (p && !p->invalid) p->package->ReleaseProvider(p);
}

}  // namespace Engine::Package
