#include "platform/scrollview/ItemViewsHolder.h"

#include "platform/assets/Instantiate.h"
#include "platform/core/GameObject.h"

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
    CollectViews();
}

}  // namespace Engine
