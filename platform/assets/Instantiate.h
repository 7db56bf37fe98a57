#pragma once
// Instantiate: copies of templates and of live objects. The whole tree is built inactive first
// (authored fields only; references inside the tree point at the copies, references outside it and
// assets are shared), the root is named "<name>(Clone)" and parented, and only then does it wake.
#include <memory>
#include <vector>

#include "platform/assets/ObjectTemplate.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/core/GameObject.h"

namespace Engine {

struct SceneData;

// Null (with an error logged) when the template cannot be built; nothing is left behind then.
GameObject* Instantiate(const ObjectTemplate& tpl, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const TemplateAsset& asset, Transform* parent = nullptr, bool worldPositionStays = false);
// A live object: without a parent the copy takes the original's world pose; with one, its local pose
// (worldPositionStays keeps the world pose).
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
// A component: copies its whole object and returns the matching component of the copy.
Component* InstantiateComponent(Component* original, Transform* parent = nullptr, bool worldPositionStays = false);
template <class T, class = std::enable_if_t<std::is_base_of_v<Component, T>>>
T* Instantiate(T* original, Transform* parent = nullptr, bool worldPositionStays = false) {
    return static_cast<T*>(InstantiateComponent(original, parent, worldPositionStays));
}

class TemplateSnapshot {
public:
    // A template of a live tree (authored fields; unregistered component types are left out with an error).
    static std::shared_ptr<ObjectTemplate> Take(GameObject* root);
};

class TemplateBuilder {
public:
    // Builds every object of the template with its roots inactive (activeSelf false) at the root of
    // `scene` (the active scene when null), in template order. Throws (after destroying what was built)
    // when a component or a field setter fails.
    static std::vector<GameObject*> BuildInactive(const ObjectTemplate& tpl, SceneData* scene = nullptr);
};

}  // namespace Engine
