/*
 * Builds live object trees from templates and copies live trees by the same route.
 * TemplateSnapshot::Take turns a live tree into a temporary ObjectTemplate, and
 * TemplateBuilder::BuildInactive turns a template into inactive objects in the current world. The
 * Instantiate overloads then name and parent the root and set its active state last. Links between
 * objects travel as LocalTarget indices: LiveMap makes them from live pointers and BuildContext
 * turns them back. Both directions cover the whole tree first and handle fields in a second pass,
 * so a field can point forward.
 */
#include "platform/assets/Instantiate.h"

#include <stdexcept>
#include <unordered_map>

#include "platform/core/Debug.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/World.h"

namespace Engine {
namespace {

class BuildContext final : public ApplyContext {
public:
    std::vector<GameObject*> objects;
    std::vector<size_t> base;  // first component of each object in `components`, plus an end entry
    std::vector<Component*> components;

    Object* Resolve(const LocalTarget& t) const override {
        if (t.object < 0 || static_cast<size_t>(t.object) >= objects.size()) return nullptr;
        GameObject* go = objects[static_cast<size_t>(t.object)];
        if (t.component == LocalTarget::kObject) return go;
        if (t.component == LocalTarget::kTransform) return go->transform();
        if (t.component < 0) return nullptr;
        // The bound is the next object's start. With base {0, 2, 3}, object 0 component 2 gives i
        // = 2, which is not below 2, so null; object 1 component 0 also gives 2, below 3, and is
        // found.
        size_t i = base[static_cast<size_t>(t.object)] + static_cast<size_t>(t.component);
        return i < base[static_cast<size_t>(t.object) + 1] ? components[i] : nullptr;
    }
};

void ApplyTransform(Transform* t, const TransformData& d) {
    if (d.rect) {
        if (auto* rt = dynamic_cast<RectTransform*>(t)) {
            rt->SetAnchorMin(d.anchorMin);
            rt->SetAnchorMax(d.anchorMax);
            rt->SetPivot(d.pivot);
            rt->SetSizeDelta(d.sizeDelta);
            rt->SetAnchoredPosition({d.position.x, d.position.y});
            // Offsets come after size and position, so an authored offset has the last word.
            if (d.hasOffsetMin) rt->SetOffsetMin(d.offsetMin);
            if (d.hasOffsetMax) rt->SetOffsetMax(d.offsetMax);
            if (d.position.z != 0) {
                // Depth is not part of the anchored position; x and y are read back so that
                // setting z keeps what the anchors gave.
                Vector3 lp = rt->localPosition();
                rt->SetLocalPosition({lp.x, lp.y, d.position.z});
            }
        }
    } else {
        t->SetLocalPosition(d.position);
    }
    t->SetLocalRotation(d.rotation);
    t->SetLocalScale(d.scale);
}

// Maps each live object to its place in the snapshot; false means the object is not part of the
// copied tree.
class LiveMap final : public SnapshotContext {
public:
    std::unordered_map<const Object*, LocalTarget> map;
    bool Local(const Object* o, LocalTarget& out) const override {
        auto it = map.find(o);
        if (it == map.end()) return false;
        out = it->second;
        return true;
    }
};

std::string PathOf(const GameObject* go, const GameObject* root) {
    std::string p = go->name();
    for (const Transform* t = go->transform()->parent(); t && go != root; t = t->parent()) {
        p = t->gameObject()->name() + "/" + p;
        if (t->gameObject() == root) break;
    }
    return p;
}

}  // namespace

// A node's parent must come before it in the list, since its Transform is looked up while
// building. The roots come back inactive, and their authored active flag is left for the caller to
// apply. Throws when no world is running; a later failure destroys the roots built so far and is
// rethrown.
std::vector<GameObject*> TemplateBuilder::BuildInactive(const ObjectTemplate& tpl, SceneData* scene) {
    World* w = World::Current();
    if (!w) throw std::logic_error("instantiating without a running world");
    const auto& nodes = tpl.objects();
    BuildContext ctx;
    ctx.objects.resize(nodes.size(), nullptr);
    ctx.base.resize(nodes.size() + 1, 0);
    ctx.components.reserve(tpl.componentCount());
    std::vector<GameObject*> roots;
    std::vector<Ref<GameObject>> rootRefs;
    try {
        for (size_t i = 0; i < nodes.size(); ++i) {
            const ObjectNode& n = nodes[i];
            Transform* parent = n.parent >= 0 ? ctx.objects[static_cast<size_t>(n.parent)]->transform() : nullptr;
            GameObject* go = GameObject::Create(n.name, parent);
            ctx.objects[i] = go;
            if (n.parent < 0) {
                // Off before any component is added: children are created below it, so nothing in
                // the tree wakes during the build.
                go->SetActive(false);
                roots.push_back(go);
                rootRefs.emplace_back(go);
                if (scene && go->scene() != scene) w->MoveGameObjectToScene(go, scene);
            } else if (!n.active) {
                go->SetActive(false);
            }
            if (n.layer) go->SetLayer(n.layer);
            if (n.tag != "Untagged") go->SetTag(n.tag);
            // Must come before ApplyTransform, which sets anchors only if go->transform() is a
            // RectTransform by then.
            if (n.transform.rect) go->AddComponent<RectTransform>();
            ApplyTransform(go->transform(), n.transform);
            ctx.base[i] = ctx.components.size();
            for (const ComponentNode& c : n.components) {
                Component* added = c.type->AddTo(go);
                // A null is kept too, so component indices still match the node's list.
                ctx.components.push_back(added);
                if (added && c.hasEnabled)
                    if (auto* b = dynamic_cast<Behaviour*>(added)) b->SetEnabled(c.enabled);
            }
        }
        ctx.base[nodes.size()] = ctx.components.size();
        for (size_t i = 0; i < nodes.size(); ++i) {
            size_t k = ctx.base[i];
            for (const ComponentNode& c : nodes[i].components) {
                Component* comp = ctx.components[k++];
                if (!comp || c.fields.empty()) continue;
                // The fields take an untyped pointer, so it must be the address of the object as
                // its registered type.
                void* self = c.type->Cast(comp);
                for (const FieldAssign& fa : c.fields) fa.field->Apply(self, fa.value, ctx);
            }
        }
    } catch (...) {
        // Nothing has woken yet, so this runs no events.
        for (auto& r : rootRefs)
            if (GameObject* go = r.get()) Object::DestroyImmediate(go);
        throw;
    }
    return roots;
}

GameObject* Instantiate(const ObjectTemplate& tpl, Transform* parent, bool worldPositionStays) {
    const std::string what = "Instantiate " + (tpl.name().empty() ? std::string("template") : tpl.name());
    if (tpl.roots().size() != 1) {
        Debug::LogError(what + ": a template has exactly one root");
        return nullptr;
    }
    if (parent && !IsAlive(parent)) {
        Debug::LogError(what + ": the parent is destroyed");
        return nullptr;
    }
    std::vector<GameObject*> roots;
    try {
        roots = TemplateBuilder::BuildInactive(tpl);
    } catch (const std::exception& e) {
        Debug::LogError(what + ": " + e.what());
        return nullptr;
    }
    GameObject* root = roots[0];
    root->SetName(root->name() + "(Clone)");
    if (parent) root->transform()->SetParent(parent, worldPositionStays);
    // BuildInactive left the root off; its authored flag is applied last, with fields, name and
    // parent already in place, since this is what may wake the components.
    root->SetActive(tpl.objects()[static_cast<size_t>(tpl.roots()[0])].active);
    return root;
}

GameObject* Instantiate(const TemplateAsset& asset, Transform* parent, bool worldPositionStays) {
    if (!asset.objectTemplate()) return nullptr;
    return Instantiate(*asset.objectTemplate(), parent, worldPositionStays);
}

// Walks the tree depth first with a stack. Objects are numbered as they are popped, so parents get
// lower indices than their children, as BuildInactive needs: a root with children A (holding A1)
// and B becomes root 0, A 1, A1 2, B 3. A dead root gives an empty template.
std::shared_ptr<ObjectTemplate> TemplateSnapshot::Take(GameObject* root) {
    auto tpl = std::make_shared<ObjectTemplate>();
    if (!IsAlive(root)) return tpl;
    tpl->mName = root->name();
    LiveMap live;
    std::vector<std::pair<GameObject*, int>> stack{{root, -1}};
    std::vector<std::vector<Component*>> comps;
    while (!stack.empty()) {
        auto [go, parent] = stack.back();
        stack.pop_back();
        const int index = static_cast<int>(tpl->mObjects.size());
        tpl->mObjects.emplace_back();
        comps.emplace_back();
        if (parent < 0) tpl->mRoots.push_back(index);
        ObjectNode& n = tpl->mObjects.back();
        n.name = go->name();
        n.parent = parent;
        n.active = go->activeSelf();
        n.layer = go->layer();
        n.tag = go->tag();
        Transform* t = go->transform();
        live.map[go] = {index, LocalTarget::kObject};
        live.map[t] = {index, LocalTarget::kTransform};
        if (auto* rt = dynamic_cast<RectTransform*>(t)) {
            n.transform.rect = true;
            n.transform.anchorMin = rt->anchorMin();
            n.transform.anchorMax = rt->anchorMax();
            n.transform.pivot = rt->pivot();
            n.transform.sizeDelta = rt->sizeDelta();
            n.transform.position = {rt->anchoredPosition().x, rt->anchoredPosition().y, rt->localPosition().z};
        } else {
            n.transform.position = t->localPosition();
        }
        n.transform.rotation = t->localRotation();
        n.transform.scale = t->localScale();
        for (const auto& c : go->Components()) {
            if (c.get() == t || c->IsDestroyed()) continue;
            const TypeInfo* ti = TypeInfo::Of(*c);
            if (!ti || !ti->CanAdd()) {
                Debug::LogError("Instantiate " + root->name() + ": component " + c->TypeName() + " of '" +
                                PathOf(go, root) + "' has no registered type; not copied");
                continue;
            }
            ComponentNode cn;
            cn.type = ti;
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                cn.hasEnabled = true;
                cn.enabled = b->enabled();
            }
            // Counts only components kept so far: after a Transform and an unregistered component,
            // the next one gets 0, the same index BuildContext will look up.
            live.map[c.get()] = {index, static_cast<int32_t>(n.components.size())};
            n.components.push_back(std::move(cn));
            comps.back().push_back(c.get());
            ++tpl->mComponentCount;
        }
        const auto& children = t->Children();
        // Pushed in reverse so that the first child is popped first and sibling order survives.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({(*it)->gameObject(), index});
    }
    for (size_t i = 0; i < tpl->mObjects.size(); ++i) {
        ObjectNode& n = tpl->mObjects[i];
        for (size_t k = 0; k < n.components.size(); ++k) {
            ComponentNode& cn = n.components[k];
            const void* self = cn.type->Cast(static_cast<const Object*>(comps[i][k]));
            for (const FieldInfo* f : cn.type->AllFields()) {
                // Fields left out keep whatever the new component starts with.
                if (!f->IsAuthored()) continue;
                FieldAssign fa;
                fa.field = f;
                f->Snapshot(self, fa.value, live);
                cn.fields.push_back(std::move(fa));
            }
        }
    }
    return tpl;
}

GameObject* Instantiate(GameObject* original, Transform* parent, bool worldPositionStays) {
    if (!IsAlive(original)) {
        Debug::LogError("Instantiate: the object to copy is null or destroyed");
        return nullptr;
    }
    if (parent && !IsAlive(parent)) {
        Debug::LogError("Instantiate " + original->name() + ": the parent is destroyed");
        return nullptr;
    }
    auto tpl = TemplateSnapshot::Take(original);
    std::vector<GameObject*> roots;
    try {
        roots = TemplateBuilder::BuildInactive(*tpl);
    } catch (const std::exception& e) {
        Debug::LogError("Instantiate " + original->name() + ": " + e.what());
        return nullptr;
    }
    GameObject* root = roots[0];
    root->SetName(original->name() + "(Clone)");
    // The copy has no parent yet, so world values can go straight into it. An original of local
    // scale 2 under a parent of scale 3 gets 6 here, and SetParent below works from that pose.
    // With a parent and worldPositionStays false, the local values from the snapshot stay instead.
    if (!parent || worldPositionStays) {
        Transform* src = original->transform();
        Transform* dst = root->transform();
        dst->SetPosition(src->position());
        dst->SetRotation(src->rotation());
        dst->SetLocalScale(src->lossyScale());
    }
    if (parent) root->transform()->SetParent(parent, worldPositionStays);
    // Uses the object's own flag, not the state inherited from parents: a copy of an active object
    // under an inactive parent is itself active.
    root->SetActive(original->activeSelf());
    return root;
}

Component* InstantiateComponent(Component* original, Transform* parent, bool worldPositionStays) {
    if (!IsAlive(original) || !original->gameObject()) {
        Debug::LogError("Instantiate: the object to copy is null or destroyed");
        return nullptr;
    }
    GameObject* go = original->gameObject();
    const auto& list = go->Components();
    size_t index = 0;
    while (index < list.size() && list[index].get() != original) ++index;
    GameObject* copy = Instantiate(go, parent, worldPositionStays);
    if (!copy) return nullptr;
    // Same position among components of the same type.
    const std::type_info& type = typeid(*original);
    // Counting by type rather than by list position still works when the copy lacks unregistered
    // components. For Transform, A, B, A with the last A as original, nth is 1.
    size_t nth = 0;
    for (size_t i = 0; i < index; ++i) {
        const Component& c = *list[i];
        if (typeid(c) == type) ++nth;
    }
    for (const auto& p : copy->Components()) {
        const Component& c = *p;
        // nth drops only on a type match, as && skips it otherwise: the first A sees 1 and leaves
        // 0, the second sees 0 and is returned.
        if (typeid(c) == type && nth-- == 0) return p.get();
    }
    // The component was not copied (its type is not registered): no stray copy either.
    Object::DestroyImmediate(copy);
    return nullptr;
}

}  // namespace Engine
