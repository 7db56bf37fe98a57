/*
 * Shows a grid through a list whose items are groups of cells. Counts and indices from callers are
 * in cells; ChangeItemsCount converts them to groups for the base list, and the holder overrides
 * convert a group index back to cells as group * cellsPerGroup + slot. mCells holds the real cell
 * count, which tells the used slots of the last group from the spare ones.
 */
#include "platform/scrollview/GridAdapterBase.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/LayoutRebuilder.h"

namespace Engine {

HorizontalOrVerticalLayoutGroup* CellGroupViewsHolder::Layout() const {
    RectTransform* r = root.get();
    return r ? r->gameObject()->GetComponent<HorizontalOrVerticalLayoutGroup>() : nullptr;
}

// The floor of 1 protects the divisions and remainders by this value. Existing groups are indexed
// with it, so it must not grow beyond the number of cells they were made with.
int GridAdapterBase::CellsPerGroup() const {
    return std::max(1, const_cast<GridAdapterBase*>(this)->GridParameters().cellsPerGroup);
}

// An explicit size goes to the base class; otherwise the template's extent along the scroll axis
// is used, unless that is zero.
double GridAdapterBase::DefaultItemSize() const {
    auto& p = const_cast<GridAdapterBase*>(this)->GridParameters();
    if (p.defaultItemSize > 0 || !p.cellTemplate) return ListAdapterBase::DefaultItemSize();
    const Vector2 s = p.cellTemplate->rect().size();
    const double along = p.IsHorizontal() ? s.x : s.y;
    return along > 0 ? along : ListAdapterBase::DefaultItemSize();
}

CellViewsHolder* GridAdapterBase::GetCellViewsHolderIfVisible(int cellIndex) const {
    if (cellIndex < 0) return nullptr;
    auto* g = static_cast<CellGroupViewsHolder*>(GetItemViewsHolderIfVisible(cellIndex / CellsPerGroup()));
    if (!g) return nullptr;
    // With 3 cells per group, cell 7 is slot 1 of group 2. The check below rejects a spare slot,
    // whose index is -1.
    CellViewsHolder* c = g->cells[static_cast<size_t>(cellIndex % CellsPerGroup())].get();
    return c->ItemIndex == cellIndex ? c : nullptr;
}

// Insert and Remove are checked in cells, then become a Reset to the new total, because shifting
// cells by one can move them into other groups. The edited position is therefore not passed on.
void GridAdapterBase::ChangeItemsCount(ItemCountChangeMode mode, int count, int index, bool endEdgeStationary,
                                       bool keepVelocity) {
    int cells = count;
    if (mode != ItemCountChangeMode::Reset) {
        if (count < 0) throw std::out_of_range("ChangeItemsCount: itemsCount " + std::to_string(count) + " out of range (< 0)");
        if (mode == ItemCountChangeMode::Insert && (index < 0 || index > mCells))
            throw std::out_of_range("ChangeItemsCount: insert index " + std::to_string(index) + " out of range 0.." +
                                    std::to_string(mCells));
        // Widened to 64 bits so that a large index plus count cannot overflow and slip past the
        // check.
        if (mode == ItemCountChangeMode::Remove && (index < 0 || static_cast<int64_t>(index) + count > mCells))
            throw std::out_of_range("ChangeItemsCount: removing " + std::to_string(count) + " at " +
                                    std::to_string(index) + " out of range of " + std::to_string(mCells) + " items");
        if (mode != ItemCountChangeMode::Insert && mode != ItemCountChangeMode::Remove)
            throw std::out_of_range("ChangeItemsCount: mode out of range: " + std::to_string(static_cast<int>(mode)));
        cells = mode == ItemCountChangeMode::Insert ? mCells + count : mCells - count;
    }
    // A refusal returns before mCells changes. On success mCells is set before the base call,
    // since UpdateViewsHolder reads it to decide which slots are used.
    if (!PrepareCountChange(ItemCountChangeMode::Reset, cells, -1)) return;
    mCells = cells;
    const int k = CellsPerGroup();
    // Rounds up so a partial group counts: 7 cells at 3 per group make (7 + 2) / 3 = 3 groups.
    ListAdapterBase::ChangeItemsCount(ItemCountChangeMode::Reset, (cells + k - 1) / k, -1, endEdgeStationary,
                                      keepVelocity);
}

std::unique_ptr<BaseItemViewsHolder> GridAdapterBase::CreateViewsHolder(int groupIndex) {
    GridParams& p = GridParameters();
    auto group = std::make_unique<CellGroupViewsHolder>();
    GameObject* go = GameObject::Create("CellGroup");
    auto* r = go->AddComponent<RectTransform>();
    r->SetParent(p.content.get(), false);
    // Across the content on the other axis.
    if (p.IsHorizontal()) {
        // Anchored to the left edge and stretched over the full height; the zero size delta adds
        // nothing to that height.
        r->SetAnchorMin({0, 0});
        r->SetAnchorMax({0, 1});
        r->SetSizeDelta({0, 0});
    } else {
        // Anchored to the top edge and stretched over the full width.
        r->SetAnchorMin({0, 1});
        r->SetAnchorMax({1, 1});
        r->SetSizeDelta({0, 0});
    }
    // Cells line up across the scroll direction, so a horizontal list stacks them vertically. The
    // cast gives both branches one type.
    HorizontalOrVerticalLayoutGroup* layout = p.IsHorizontal()
                                                  ? static_cast<HorizontalOrVerticalLayoutGroup*>(go->AddComponent<VerticalLayoutGroup>())
                                                  : go->AddComponent<HorizontalLayoutGroup>();
    layout->SetSpacing(p.cellSpacing);
    layout->SetChildForceExpandWidth(false);
    layout->SetChildForceExpandHeight(false);
    group->root = Ref<RectTransform>(r);
    group->ItemIndex = groupIndex;
    group->CollectViews();
    try {
        for (int j = 0; j < CellsPerGroup(); ++j) {
            std::unique_ptr<CellViewsHolder> cell = CreateCellViewsHolder();
            group->cells.push_back(std::move(cell));
            group->cells.back()->Init(p.cellTemplate.get(), r, -1);
        }
    } catch (...) {
        Object::DestroyImmediate(go);  // a cell that cannot be made leaves nothing behind
        throw;
    }
    // Runs after the whole group is built, so the callback can look at its sibling cells.
    for (auto& cell : group->cells) OnCellViewsHolderCreated(cell.get(), group.get());
    return group;
}

// Relies on the group's ItemIndex being current. With 7 cells at 3 per group, group 2 shows cell 6
// in slot 0 and hides slots 1 and 2. A used cell is activated and given its index before its
// update callback runs.
void GridAdapterBase::UpdateViewsHolder(BaseItemViewsHolder* holder) {
    auto* group = static_cast<CellGroupViewsHolder*>(holder);
    const int k = CellsPerGroup();
    for (int j = 0; j < k; ++j) {
        CellViewsHolder* cell = group->cells[static_cast<size_t>(j)].get();
        const int index = group->ItemIndex * k + j;
        RectTransform* views = cell->views.get();
        if (index < mCells) {
            if (views && !views->gameObject()->activeSelf()) views->gameObject()->SetActive(true);
            cell->ItemIndex = index;
            Hook([&] { UpdateCellViewsHolder(cell); });
        } else {
            // Only a cell that was showing an item is reported, and it still has its old index
            // during the callback.
            if (cell->ItemIndex >= 0) Hook([&] { OnBeforeRecycleOrDisableCellViewsHolder(cell, -1); });
            cell->ItemIndex = -1;
            if (views && views->gameObject()->activeSelf()) views->gameObject()->SetActive(false);
        }
    }
}

void GridAdapterBase::OnBeforeRecycleOrDisableViewsHolder(BaseItemViewsHolder* holder, int newGroupIndex) {
    auto* group = static_cast<CellGroupViewsHolder*>(holder);
    const int k = CellsPerGroup();
    for (int j = 0; j < k; ++j) {
        CellViewsHolder* cell = group->cells[static_cast<size_t>(j)].get();
        if (cell->ItemIndex < 0) continue;
        // The index this slot will show next, or -1 if the group gets no new index or the slot
        // lies past the last cell. The cell's own ItemIndex stays unchanged here.
        const int next = newGroupIndex < 0 || newGroupIndex * k + j >= mCells ? -1 : newGroupIndex * k + j;
        Hook([&] { OnBeforeRecycleOrDisableCellViewsHolder(cell, next); });
    }
}

void GridAdapterBase::OnBeforeDestroyViewsHolder(BaseItemViewsHolder* holder, bool) {
    // Spare slots are included, since their views exist too.
    for (auto& cell : static_cast<CellGroupViewsHolder*>(holder)->cells) Hook([&] { cell->OnBeforeDestroy(); });
}

// Lays the group out first so the cell rects are current, then takes the largest used cell along
// the scroll axis: heights 40, 65 and 50 give 65. Without a root or a positive size, the list's
// known size is kept.
double GridAdapterBase::ForceRebuildViewsHolder(CellGroupViewsHolder* group) {
    RectTransform* r = group->root.get();
    if (!r) return GetItemSize(group->ItemIndex);
    LayoutRebuilder::ForceRebuildLayoutImmediate(r);
    double size = 0;
    const bool horizontal = GridParameters().IsHorizontal();
    for (auto& cell : group->cells) {
        if (cell->ItemIndex < 0 || !cell->root) continue;
        const Vector2 s = cell->root->rect().size();
        size = std::max(size, static_cast<double>(horizontal ? s.x : s.y));
    }
    return size > 0 ? size : GetItemSize(group->ItemIndex);
}

double GridAdapterBase::UpdateItemSizeOnTwinPass(BaseItemViewsHolder* group) {
    return ForceRebuildViewsHolder(static_cast<CellGroupViewsHolder*>(group));
}

}  // namespace Engine
