/*
 * Declares the object that owns a list of components and answers typed queries over it and over
 * the transform tree. AddComponent sends Transform types to ReplaceTransform and the rest to
 * AddComponentInstance. The queries match with dynamic_cast, so asking for a base class finds
 * derived components, and they pass over components marked destroyed. The Component templates at
 * the end forward to the owning object; they stand here because their bodies need the complete
 * GameObject type.
 */
#pragma once
// GameObject: active flags, layer, tag, ordered components (the transform first), scene membership.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace Engine {

struct SceneData;

class GameObject final : public Object {
public:
    // Creates an active object at the root of the active scene (or under `parent`).
    static GameObject* Create(std::string name = "New Game Object", Transform* parent = nullptr);
    // Finds an active object by name, or by a path "root/child".
    static GameObject* Find(std::string_view name);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    ~GameObject() override;

    bool activeSelf() const { return mActiveSelf; }
    bool activeInHierarchy() const { return mActiveInHierarchy; }
    void SetActive(bool value);
    int layer() const { return mLayer; }
    void SetLayer(int l) { mLayer = l; }
    const std::string& tag() const { return mTag; }
    void SetTag(std::string t) { mTag = std::move(t); }
    bool CompareTag(std::string_view t) const { return mTag == t; }
    // Adding a type derived from Transform can replace this component, so a pointer kept from
    // before goes stale.
    Transform* transform() const { return mTransform; }
    SceneData* scene() const { return mScene; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        if constexpr (std::is_base_of_v<Transform, T>) {
            return static_cast<T*>(ReplaceTransform(std::make_unique<T>(std::forward<Args>(args)...)));
        } else {
            auto c = std::make_unique<T>(std::forward<Args>(args)...);
            // Set before the component is handed over, since AddComponentInstance may wake it at
            // once.
            if constexpr (std::is_base_of_v<Behaviour, T>) c->SetEventMask(EventMaskOf<T>());
            T* raw = c.get();
            AddComponentInstance(std::move(c));
            return raw;
        }
    }
    // Adds a component built elsewhere (factories); wakes it when the object is active.
    Component* AddComponentInstance(std::unique_ptr<Component> c);

    // Several components of one type may be present; the first in list order wins, and
    // GetComponents returns them all.
    template <class T> T* GetComponent() const {
        for (const auto& c : mComponents)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : mComponents)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        return out;
    }
    // Starts at this object and walks up.
    template <class T> T* GetComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = mTransform; t; t = t->parent()) {
            GameObject* go = t->gameObject();
            // An inactive object is skipped, but the climb goes on, since its ancestors may be
            // active.
            if (!includeInactive && !go->activeInHierarchy()) continue;
            if (T* c = go->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    // Pre-order over the tree (this object first), components in list order.
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(this, includeInactive, out);
        return out;
    }
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        return FindInChildren<T>(this, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return mComponents; }

private:
    friend class World;
    friend class Component;
    friend class Transform;
    explicit GameObject(std::string name);

    Component* ReplaceTransform(std::unique_ptr<Transform> t);
    template <class T>
    static void CollectInChildren(const GameObject* go, bool includeInactive, std::vector<T*>& out) {
        // An inactive object cuts off its whole subtree here, unlike the upward search, which
        // carries on past it.
        if (!includeInactive && !go->activeInHierarchy()) return;
        for (const auto& c : go->mComponents)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        for (Transform* child : go->mTransform->Children()) CollectInChildren<T>(child->gameObject(), includeInactive, out);
    }
    template <class T>
    static T* FindInChildren(const GameObject* go, bool includeInactive) {
        if (!includeInactive && !go->activeInHierarchy()) return nullptr;
        // The object's own components come before those of its children, and the search stops at
        // the first hit without building a list.
        if (T* c = go->GetComponent<T>()) return c;
        for (Transform* child : go->mTransform->Children())
            if (T* c = FindInChildren<T>(child->gameObject(), includeInactive)) return c;
        return nullptr;
    }

    // Owns the components. Index 0 must hold the transform, because ReplaceTransform overwrites
    // that slot.
    std::vector<std::unique_ptr<Component>> mComponents;
    // Not an owning pointer. The constructor leaves it null, but the downward queries use it
    // unchecked, so it must be set before they run.
    Transform* mTransform = nullptr;
    SceneData* mScene = nullptr;
    std::string mTag = "Untagged";
    int mLayer = 0;
    // The object's own switch; SetActive compares against it and returns early when nothing
    // changes.
    bool mActiveSelf = true;
    // Starts false even though mActiveSelf is true, so components added before activation aren't
    // woken by AddComponentInstance.
    bool mActiveInHierarchy = false;
    bool mDestroying = false;
    size_t mWorldIndex = 0;
};

template <class T> T* Component::GetComponent() const { return mGameObject->GetComponent<T>(); }
template <class T> T* Component::GetComponentInParent(bool includeInactive) const {
    return mGameObject->GetComponentInParent<T>(includeInactive);
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return mGameObject->GetComponentInChildren<T>(includeInactive);
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return mGameObject->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace Engine
