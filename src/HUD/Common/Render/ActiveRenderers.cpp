/*
 * Lists the renderers below a root for which their own object and each parent up to and including
 * the root are switched on; parents above the root do not count.
 */
#include "ActiveRenderers.h"

#include "platform/core/Transform.h"

namespace Tarvik {

std::vector<Engine::Renderer*> ActiveRenderersBelow(Engine::GameObject* root) {
    std::vector<Engine::Renderer*> out;
    for (Engine::Renderer* r : root->GetComponentsInChildren<Engine::Renderer>(true)) {
        bool active = true;
        for (Engine::Transform* t = r->transform(); t && active; t = t == root->transform() ? nullptr : t->parent())
            active = t->gameObject()->activeSelf();
        if (active) out.push_back(r);
    }
    return out;
}

}  // namespace Tarvik
