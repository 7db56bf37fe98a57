/*
 * Makes a holder's root from a template and tells whether a fitter can resize it, which decides if
 * measuring needs a layout rebuild.
 */
#include "platform/scrollview/ItemViewsHolder.h"

#include "platform/assets/Instantiate.h"
#include "platform/core/GameObject.h"
#include "platform/ui/ContentSizeFitter.h"

namespace Engine {

void BaseItemViewsHolder::Init(RectTransform* tpl, RectTransform* parent, int itemIndex) {
    ItemIndex = itemIndex;
    if (tpl) {
        GameObject* go = Instantiate(tpl->gameObject(), parent);
        if (go) {
            root = Ref<RectTransform>(dynamic_cast<RectTransform*>(go->transform()));
            go->SetActive(true);
        }
    }
    // Runs even when no root was made, so overrides can meet a null root.
    CollectViews();
}

bool BaseItemViewsHolder::RootHasFitter() const {
    RectTransform* r = root.get();
    return r && r->gameObject()->GetComponent<ContentSizeFitter>();
}

}  // namespace Engine
