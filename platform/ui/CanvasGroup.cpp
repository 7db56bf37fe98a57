/*
 * Combines CanvasGroup settings by walking from a transform up to the root: alphas multiply, the
 * two flags are ANDed.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace Engine {
namespace {

template <class Fn>
void EachGroup(const Transform* t, Fn&& fn) {
    for (; t; t = t->parent()) {
        auto* g = t->GetComponent<CanvasGroup>();
        // A disabled group is skipped whole, so its ignoreParentGroups does not stop the walk; an
        // enabled one that sets it still counts itself before the walk ends.
        if (!g || !g->isActiveAndEnabled()) continue;
        fn(*g);
        if (g->ignoreParentGroups()) return;
    }
}

}  // namespace

float CanvasGroup::GroupAlpha(const Transform* t) {
    float a = 1;
    EachGroup(t, [&](const CanvasGroup& g) { a *= g.alpha(); });
    return a;
}

bool CanvasGroup::BlocksRaycasts(const Transform* t) {
    bool b = true;
    EachGroup(t, [&](const CanvasGroup& g) { b = b && g.blocksRaycasts(); });
    return b;
}

bool CanvasGroup::Interactable(const Transform* t) {
    bool b = true;
    EachGroup(t, [&](const CanvasGroup& g) { b = b && g.interactable(); });
    return b;
}

}  // namespace Engine
