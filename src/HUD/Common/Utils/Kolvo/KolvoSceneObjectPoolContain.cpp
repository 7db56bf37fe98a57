/*
 * Runs two independent kinds of pool. In the keyed one GetSceneObject takes an instance out, or
 * makes one, and ReturnSceneObject puts it back, so objects in use are not listed there. The
 * per-template one keeps its instances listed while they are in use and treats an inactive one as
 * free, so deactivating an object is all it takes to give it back. Both hold Refs, and entries
 * whose object has been destroyed are skipped.
 */
#include "HUD/Common/Utils/Kolvo/KolvoSceneObjectPoolContain.h"

#include <algorithm>
#include <mutex>

#include "BaseFrame/FileSystem/FileSystem.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/core/Debug.h"

namespace Tarvik {

namespace {

// Finds templates only; a plain object can come only from a loader given to SetAssetLoader.
Engine::Object* LoadFromPackage(const std::string& package, const std::string& key) {
    auto dlc = FileSystem::Get().GetDLC(package);
    return dlc ? dlc->GetAsset<Engine::TemplateAsset>(key) : nullptr;
}

KolvoSceneObjectPoolContain::AssetLoader& Loader() {
    static KolvoSceneObjectPoolContain::AssetLoader loader = LoadFromPackage;
    return loader;
}

// Anything that is neither a template nor an object, null included, gives null, which the caller
// logs.
Engine::GameObject* InstanceOf(Engine::Object* asset) {
    if (auto* tpl = dynamic_cast<Engine::TemplateAsset*>(asset)) return Engine::Instantiate(*tpl);
    if (auto* go = dynamic_cast<Engine::GameObject*>(asset)) return Engine::Instantiate(go);
    return nullptr;
}

}  // namespace

void KolvoSceneObjectPoolContain::SetAssetLoader(AssetLoader loader) {
    // An empty function brings back package loading, so Loader() can be called without a check.
    Loader() = loader ? std::move(loader) : AssetLoader(LoadFromPackage);
}

// First in, first out. The object comes out as it was returned, still a child of the pool and
// inactive if it was hidden, so the taker has to place and activate it.
Engine::GameObject* KolvoSceneObjectPoolContain::TakePooled(const std::string& key, bool bFind) {
    if (!bFind) return nullptr;
    auto& list = m_dicGOPool[key];
    while (!list.empty()) {
        Engine::GameObject* go = list.front().get();
        list.erase(list.begin());
        if (go) return go;  // one destroyed elsewhere is skipped
    }
    return nullptr;
}

Engine::GameObject* KolvoSceneObjectPoolContain::GetSceneObject(int, const std::string& key, bool bFind) {
    if (Engine::GameObject* go = TakePooled(key, bFind)) return go;
    Engine::Object* asset = Loader()(DefaultDLC, key);
    if (!asset) {
        Engine::Debug::LogError("obj[" + key + "] == null");
        return nullptr;
    }
    Engine::GameObject* go = InstanceOf(asset);
    if (!go) Engine::Debug::LogError("pGetObj[" + key + "] == null");
    return go;
}

// objPre is used only when nothing was taken from the pool; an object pooled under the key is
// returned whatever objPre is.
Engine::GameObject* KolvoSceneObjectPoolContain::GetSceneObject(const std::string& key, Engine::GameObject* objPre, bool bFind) {
    if (Engine::GameObject* go = TakePooled(key, bFind)) return go;
    Engine::GameObject* go = objPre ? Engine::Instantiate(objPre) : nullptr;
    if (!go) Engine::Debug::LogError("pGetObj[" + key + "] == null");
    return go;
}

void KolvoSceneObjectPoolContain::ReturnSceneObject(const std::string& key, Engine::GameObject* go, bool isHide) {
    auto& list = m_dicGOPool[key];
    if (!Engine::IsAlive(go)) return;
    // Pooled once: a second return would hand the object to two takers.
    for (const auto& [k, l] : m_dicGOPool)
        if (std::find(l.begin(), l.end(), go) != l.end()) return;
    go->transform()->SetParent(transform(), false);
    // Without isHide the object keeps its active state while it waits in the pool.
    if (isHide) go->SetActive(false);
    list.emplace_back(go);
}

// Destroys only the objects waiting under the key; those handed out are not in the list and live
// on.
void KolvoSceneObjectPoolContain::DestroySceneObject(const std::string& key) {
    auto it = m_dicGOPool.find(key);
    if (it == m_dicGOPool.end()) return;
    for (auto& r : it->second)
        if (Engine::GameObject* go = r.get()) Engine::Object::Destroy(go);
    it->second.clear();
}

Engine::GameObject* KolvoSceneObjectPoolContain::CreatePoolObject(Engine::GameObject* objPre, Engine::Vector3 vPos) {
    if (!Engine::IsAlive(objPre)) return nullptr;
    auto& list = m_dicPool[objPre->GetInstanceID()];
    const Engine::Vector3 scale = objPre->transform()->localScale();
    for (auto& r : list) {
        Engine::GameObject* go = r.get();
        // activeSelf is the object's own flag, so one that is merely under an inactive parent
        // still counts as in use.
        if (!go || go->activeSelf()) continue;
        go->transform()->SetPosition(vPos);
        go->transform()->SetLocalScale(scale);
        // Activated after the move, so it does not come alive at its old place.
        go->SetActive(true);
        go->transform()->SetAsLastSibling();
        return go;
    }
    Engine::GameObject* go = Engine::Instantiate(objPre, objPre->transform()->parent());
    if (!go) return nullptr;
    // The suffix is the list size before this one is added: 0 for the first instance, 1 for the
    // second. Destroyed entries stay listed, so numbers do not repeat.
    go->SetName(go->name() + std::to_string(list.size()));
    go->transform()->SetPosition(vPos);
    go->transform()->SetLocalScale(scale);
    go->transform()->SetLocalRotation(Engine::Quaternion::identity());
    go->transform()->SetAsLastSibling();
    go->SetActive(true);
    list.emplace_back(go);
    return go;
}

// The result points into the map: it grows as CreatePoolObject appends, and its entries can turn
// null.
const std::vector<Engine::Ref<Engine::GameObject>>* KolvoSceneObjectPoolContain::GetList(Engine::GameObject* objPre) const {
    if (!objPre) return nullptr;
    auto it = m_dicPool.find(objPre->GetInstanceID());
    return it == m_dicPool.end() ? nullptr : &it->second;
}

// Deactivates without destroying, which makes the instances free for CreatePoolObject.
void KolvoSceneObjectPoolContain::ClearList(Engine::GameObject* objPre) {
    if (!objPre) return;
    auto it = m_dicPool.find(objPre->GetInstanceID());
    if (it == m_dicPool.end()) return;
    for (auto& r : it->second)
        if (Engine::GameObject* go = r.get()) go->SetActive(false);
}

}  // namespace Tarvik
