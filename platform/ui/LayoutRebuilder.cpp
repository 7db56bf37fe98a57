/*
 * Collects layout requests and runs them as passes over whole subtrees. A request climbs to the
 * outermost connected group, is stored once per root, and waits for RebuildPending. That call also
 * polls the tracked controllers for unreported changes, then measures and places each root, widths
 * completely before heights. The queue and watch list are shared by the whole program and have no
 * locking.
 */
#include "platform/ui/LayoutRebuilder.h"

#include <algorithm>
#include <memory>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/ILayoutElement.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/UIUpdate.h"

namespace Engine {

namespace {

// Holds references instead of plain pointers, so entries whose object was destroyed can be
// recognised and skipped.
struct State {
    std::vector<Ref<RectTransform>> pending;
    std::vector<Ref<Object>> controllers;
};

State& S() {
    static State s;
    return s;
}

// Components that are not Behaviours have no enabled state and count as enabled.
bool Enabled(Component* c) {
    auto* b = dynamic_cast<Behaviour*>(c);
    return !b || b->isActiveAndEnabled();
}

// Children go first because a group's totals read the sizes its children have just computed. An
// inactive object ends the descent for its whole subtree.
void Calculate(RectTransform* rect, bool horizontal) {
    if (!rect->gameObject()->activeInHierarchy()) return;
    for (Transform* child : rect->Children())
        if (auto* rc = dynamic_cast<RectTransform*>(child)) Calculate(rc, horizontal);
    for (Component* c : rect->gameObject()->GetComponents<Component>()) {
        auto* e = dynamic_cast<ILayoutElement*>(c);
        if (!e || !Enabled(c)) continue;
        if (horizontal)
            e->CalculateLayoutInputHorizontal();
        else
            e->CalculateLayoutInputVertical();
    }
}

// Parents go first because a nested group divides the rect its parent has just given it.
void Control(RectTransform* rect, bool horizontal) {
    if (!rect->gameObject()->activeInHierarchy()) return;
    const auto components = rect->gameObject()->GetComponents<Component>();
    // Controllers of the object's own size first, then the ones placing its children.
    for (int pass = 0; pass < 2; ++pass)
        for (Component* c : components) {
            auto* ctl = dynamic_cast<ILayoutController*>(c);
            // Lets non-groups through in pass 0 and groups in pass 1, so a group arranges its
            // children within the final own size.
            if (!ctl || !Enabled(c) || (dynamic_cast<LayoutGroup*>(c) != nullptr) != (pass == 1)) continue;
            if (horizontal)
                ctl->SetLayoutHorizontal();
            else
                ctl->SetLayoutVertical();
        }
    for (Transform* child : rect->Children())
        if (auto* rc = dynamic_cast<RectTransform*>(child)) Control(rc, horizontal);
}

bool HasGroup(Transform* t) {
    if (!t) return false;
    for (LayoutGroup* g : t->gameObject()->GetComponents<LayoutGroup>())
        if (g->isActiveAndEnabled()) return true;
    return false;
}

}  // namespace

// Heights come after widths are applied, because a height may depend on the width, as in a
// flexible grid.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!IsAlive(root)) return;
    Calculate(root, true);
    Control(root, true);
    Calculate(root, false);
    Control(root, false);
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    if (!IsAlive(rect)) return;
    UIUpdate::AttachToWorld();
    RectTransform* root = rect;
    // Climbs only while each parent has an enabled group. With groups on parent and grandparent
    // the grandparent becomes the root; if the direct parent has none, the climb stops at once,
    // even when a group sits higher up.
    for (Transform* p = rect->parent(); p && HasGroup(p); p = p->parent())
        if (auto* rp = dynamic_cast<RectTransform*>(p)) root = rp;
    auto& pending = S().pending;
    // Several changes under one root share a single pass.
    for (const auto& r : pending)
        if (r.get() == root) return;
    pending.emplace_back(root);
}

// Sees explicit requests only; changes found by polling join the queue in RebuildPending.
bool LayoutRebuilder::HasPending() { return !S().pending.empty(); }

void LayoutRebuilder::RebuildPending() {
    auto& st = S();
    // Drops destroyed controllers before polling.
    st.controllers.erase(std::remove_if(st.controllers.begin(), st.controllers.end(), [](const Ref<Object>& r) { return !r; }),
                         st.controllers.end());
    for (size_t i = 0; i < st.controllers.size(); ++i) {
        Object* o = st.controllers[i].get();
        auto* ctl = dynamic_cast<ILayoutController*>(o);
        auto* c = dynamic_cast<Component*>(o);
        if (ctl && c && ctl->NeedsLayout())
            if (auto* rt = dynamic_cast<RectTransform*>(c->transform())) MarkLayoutForRebuild(rt);
    }
    // A pass may mark more (a fitter resizing a group): run until settled, bounded.
    for (int round = 0; round < 4 && !st.pending.empty(); ++round) {
        std::vector<Ref<RectTransform>> now;
        // Empties the queue first, so requests made during this round are kept for the next
        // instead of changing the list being walked.
        now.swap(st.pending);
        for (const auto& r : now)
            if (RectTransform* rt = r.get()) ForceRebuildLayoutImmediate(rt);
    }
    // Requests left after four rounds are dropped, so controllers that keep triggering each other
    // cannot loop forever.
    st.pending.clear();
}

// Safe to repeat: an object already listed is not added twice.
void LayoutRebuilder::Track(Object* controller) {
    auto& v = S().controllers;
    for (const auto& r : v)
        if (r.get() == controller) return;
    v.emplace_back(controller);
}

void LayoutRebuilder::Untrack(Object* controller) {
    auto& v = S().controllers;
    // Compares the stored pointer itself, as this is also called from a destructor.
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Ref<Object>& r) { return r.Raw() == controller; }), v.end());
}

}  // namespace Engine
