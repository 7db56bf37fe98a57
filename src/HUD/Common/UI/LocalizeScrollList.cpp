/*
 * Sets the direction flags on the list's parameters first and resets the item count last, so a
 * list that is already initialised is rebuilt with the new flags.
 */
#include "HUD/Common/UI/LocalizeScrollList.h"

#include "HUD/Common/UI/LuaGridList.h"

using namespace Engine;

void LocalizeScrollList::Refresh(const Tarvik::Language& curLan) {
    ListAdapterBase* list = _ScrollList.get();
    if (!list) return;
    BaseParams& p = list->Parameters();
    p.reverse = curLan.IsRtl;
    auto* grid = dynamic_cast<LuaGridList*>(list);
    if (grid) {
        // A grid turns the cells round inside each group, so the list-level flag set above is
        // cleared again.
        p.reverse = false;
        grid->mParams.reverseCellGroupArrangement = curLan.IsRtl;
    }
    if (ControlGravity) {
        p.gravity = curLan.IsRtl ? ContentGravity::End : ContentGravity::Start;
        p.UpdateContentPivotFromGravityType();
    }
    if (!list->IsInitialized()) return;
    auto* cells = dynamic_cast<GridAdapterBase*>(list);
    list->ChangeItemsCount(ItemCountChangeMode::Reset, cells ? cells->GetCellsCount() : list->GetItemsCount(), -1, false,
                           false);
}
