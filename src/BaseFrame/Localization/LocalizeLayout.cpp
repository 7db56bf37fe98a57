/*
 * Applies the reading direction to whichever layout groups Awake finds on the object; either may
 * be absent.
 */
#include "BaseFrame/Localization/LocalizeLayout.h"

#include "BaseFrame/Localization/LocalizeText.h"

namespace Tarvik {

void LocalizeLayout::Awake() {
    _layoutGroup = Engine::Ref<Engine::HorizontalOrVerticalLayoutGroup>(
        GetComponent<Engine::HorizontalOrVerticalLayoutGroup>());
    _gridLayoutGroup = Engine::Ref<Engine::GridLayoutGroup>(GetComponent<Engine::GridLayoutGroup>());
}

void LocalizeLayout::Refresh(const Language& curLan) {
    if (auto* group = _layoutGroup.get()) {
        // The order is reversed when IsRtl equals ReverseReverse: with the default false, left to
        // right is reversed and right to left is not.
        group->SetReverseArrangement(!(curLan.IsRtl != ReverseReverse));
        if (ControlAlignment)
            group->SetChildAlignment(LocalizeText::MirrorAlignment(group->childAlignment(), curLan.IsRtl, ReverseAlignment));
    }
    if (auto* grid = _gridLayoutGroup.get()) {
        grid->SetStartCorner(curLan.IsRtl ? Engine::GridLayoutGroup::Corner::UpperRight
                                          : Engine::GridLayoutGroup::Corner::UpperLeft);
        // This replaces the whole alignment, so a grid's authored row is lost as well.
        grid->SetChildAlignment(curLan.IsRtl ? Engine::TextAnchor::UpperRight : Engine::TextAnchor::UpperLeft);
    }
}

}  // namespace Tarvik
