/*
 * Moves a rect to the left or right edge of its parent, keeping its vertical values.
 */
#include "BaseFrame/Localization/LocalizeRectTransform.h"

namespace Tarvik {

void LocalizeRectTransform::Awake() {
    // The cast gives null for a plain Transform, and Refresh then does nothing.
    _rectTransform = Engine::Ref<Engine::RectTransform>(dynamic_cast<Engine::RectTransform*>(transform()));
}

void LocalizeRectTransform::Refresh(const Language& curLan) {
    Engine::RectTransform* rt = _rectTransform.get();
    if (!rt) return;
    float x = curLan.IsRtl ? 1.f : 0.f;
    rt->SetAnchorMin({x, rt->anchorMin().y});
    rt->SetAnchorMax({x, rt->anchorMax().y});
    rt->SetPivot({x, rt->pivot().y});
    rt->SetAnchoredPosition({0, rt->anchoredPosition().y});
}

}  // namespace Tarvik
