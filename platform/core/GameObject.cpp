/*
 * Creates, searches, switches and composes game objects. The static functions go through
 * World::Current(): without a world Create throws, while the searches return null or an empty
 * list. Searches visit the roots of each scene, then those of the don't-destroy scene, and pass
 * over inactive subtrees. SetActive and AddComponentInstance change the object first and then let
 * the world react, while ReplaceTransform swaps the first component but keeps its place in the
 * hierarchy.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace Engine {

GameObject::GameObject(std::string name) : Object(std::move(name)) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    World* w = World::Current();
    if (!w) throw std::logic_error("GameObject::Create without a running world");
    return w->NewGameObject(std::move(name), parent);
}

namespace {
// Depth-first and pre-order: an object is tested before its children, and an inactive one ends the
// search of its whole branch.
GameObject* FindActive(GameObject* go, std::string_view name) {
    if (!go->activeInHierarchy()) return nullptr;
    if (go->name() == name) return go;
    for (Transform* c : go->transform()->Children())
        if (GameObject* f = FindActive(c->gameObject(), name)) return f;
    return nullptr;
}

template <class Fn>
void ForEachRoot(World* w, Fn&& fn) {
    for (SceneData* s : w->Scenes())
        for (GameObject* r : s->roots)
            if (fn(r)) return;
    for (GameObject* r : w->DontDestroyScene()->roots)
        if (fn(r)) return;
}
}  // namespace

GameObject* GameObject::Find(std::string_view name) {
    World* w = World::Current();
    if (!w || name.empty()) return nullptr;
    GameObject* found = nullptr;
    if (auto slash = name.find('/'); slash != std::string_view::npos) {
        std::string_view path = name;
        if (path.front() == '/') path.remove_prefix(1);
        slash = path.find('/');
        std::string_view rootName = path.substr(0, slash);
        // For "/A/B/C" the root name is "A" and the rest is "B/C"; for "/A" the rest is empty and
        // the root itself is the match.
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        ForEachRoot(w, [&](GameObject* r) {
            if (r->name() != rootName || !r->activeInHierarchy()) return false;
            Transform* t = rest.empty() ? r->transform() : r->transform()->Find(rest);
            if (t && t->gameObject()->activeInHierarchy()) found = t->gameObject();
            // A root that has the right name but lacks the path doesn't end the walk, so a later
            // root of the same name can still match.
            return found != nullptr;
        });
        return found;
    }
    ForEachRoot(w, [&](GameObject* r) { return (found = FindActive(r, name)) != nullptr; });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    World* w = World::Current();
    if (!w) return out;
    std::vector<GameObject*> stack;
    ForEachRoot(w, [&](GameObject* r) {
        stack.push_back(r);
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            if (!g->activeInHierarchy()) continue;
            if (g->tag() == tag) out.push_back(g);
            const auto& ch = g->transform()->Children();
            // Pushed in reverse so that the first child is popped first, which gives pre-order
            // results in sibling order.
            for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->gameObject());
        }
        return false;
    });
    return out;
}

void GameObject::SetActive(bool value) {
    if (mActiveSelf == value || IsDestroyed()) return;
    mActiveSelf = value;
    World* w = World::Current();
    if (!w) return;
    if (value) w->ActivateTree(this);
    else w->DeactivateTree(this);
}

Component* GameObject::AddComponentInstance(std::unique_ptr<Component> c) {
    if (!c || IsDestroyed()) return nullptr;
    c->mGameObject = this;
    Component* raw = c.get();
    mComponents.push_back(std::move(c));
    if (mActiveInHierarchy)
        if (World* w = World::Current()) w->WakeComponent(raw);
    return raw;
}

Component* GameObject::ReplaceTransform(std::unique_ptr<Transform> t) {
    Transform* old = mTransform;
    const Transform& oldRef = *old;
    const Transform& newRef = *t;
    if (typeid(oldRef) == typeid(newRef)) return old;
    // Only a plain Transform can give way. Once a derived type is in place, a different one is
    // refused and the new instance is freed on return.
    if (typeid(oldRef) != typeid(Transform)) {
        Debug::LogError("Can't add component '" + t->TypeName() + "' to " + name() +
                        " because such a component is already added to the game object!");
        return nullptr;
    }
    t->mGameObject = this;
    t->CopyTransformFrom(*old);
    t->mParent = old->mParent;
    t->mChildren = std::move(old->mChildren);
    // Links are mended in both directions: the children get their new parent, and the parent's
    // slot is overwritten in place, which keeps sibling order.
    for (Transform* c : t->mChildren) c->mParent = t.get();
    if (t->mParent)
        for (auto& slot : t->mParent->mChildren)
            if (slot == old) slot = t.get();
    Transform* raw = t.get();
    old->MarkDestroyed();
    // This assignment deletes the old transform, so everything still needed from it must have been
    // moved out before.
    mComponents[0] = std::move(t);
    mTransform = raw;
    return raw;
}

}  // namespace Engine
