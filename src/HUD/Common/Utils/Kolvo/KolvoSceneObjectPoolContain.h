#pragma once
// Object pools of the slot games: keyed pools of instances of a package's templates, and per-template pools that
// reuse inactive instances. The pool's own object is the parent of returned objects.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BaseFrame/Common/Singleton.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace Tarvik {

class KolvoSceneObjectPoolContain : public Singleton<KolvoSceneObjectPoolContain> {
public:
    // The asset `key` of package `package` (a template or an object), or null. Reads the content package by default.
    using AssetLoader = std::function<Engine::Object*(const std::string& package, const std::string& key)>;
    static void SetAssetLoader(AssetLoader loader);

    static KolvoSceneObjectPoolContain* GetInstance() { return Get(); }

    std::string DefaultDLC = "KolvoSlot";
    std::map<std::string, std::vector<Engine::Ref<Engine::GameObject>>> m_dicGOPool;
    // Template instance id -> every instance CreatePoolObject made of it.
    std::map<int, std::vector<Engine::Ref<Engine::GameObject>>> m_dicPool;

    Engine::GameObject* GetSceneObject(int type, const std::string& key, bool bFind);
    Engine::GameObject* GetSceneObject(const std::string& key, Engine::GameObject* objPre, bool bFind);
    void ReturnSceneObject(const std::string& key, Engine::GameObject* go, bool isHide);
    void DestroySceneObject(const std::string& key);
    Engine::GameObject* CreatePoolObject(Engine::GameObject* objPre, Engine::Vector3 vPos);
    // Null when the template has no list.
    const std::vector<Engine::Ref<Engine::GameObject>>* GetList(Engine::GameObject* objPre) const;
    void ClearList(Engine::GameObject* objPre);

private:
    Engine::GameObject* TakePooled(const std::string& key, bool bFind);
};

}  // namespace Tarvik
