/*
 * Positions scroll content on request, using the language current at the time of the call.
 */
#include "BaseFrame/Localization/LocalizeScrollRect.h"

#include "BaseFrame/Localization/Localization.h"
#include "platform/core/Transform.h"

namespace Tarvik {

void LocalizeScrollRect::ScrollToFirst() {
    Engine::ScrollRect* scroll = _scrollRect.get();
    if (!scroll) return;
    Engine::RectTransform* content = scroll->content();
    if (!content) return;
    auto* viewport = dynamic_cast<Engine::RectTransform*>(content->parent());
    if (!viewport) return;
    bool rtl = Localization::Get().CurLanOrFallback().IsRtl;
    content->SetPivot({0, 0});
    // With content 900 wide and a viewport of 400, x becomes -900 for right to left and -400
    // otherwise.
    float width = rtl ? content->rect().width : viewport->rect().width;
    content->SetAnchoredPosition({-width, 0});
}

}  // namespace Tarvik
