/*
 * Runs a grid whose cells have no data of their own: Data just holds one empty model for each
 * cell. SetCount, Insert and RemoveRange check their arguments, change Data and then reset the
 * grid to the new total, so both counts agree. When a cell is filled, the grid's script function
 * runs first and the LuaUpdateViewsHolder on the cell root second.
 */
#include "HUD/Common/UI/GridInfinityScrollView.h"

#include <stdexcept>
#include <string>

#include "platform/core/GameObject.h"

using namespace Engine;

void InfinityCellViewsHolder::CollectViews() {
    CellViewsHolder::CollectViews();
    RectTransform* r = root.get();
    if (!r) return;
    LuaViewsHolder = Ref<LuaUpdateViewsHolder>(r->gameObject()->GetComponent<LuaUpdateViewsHolder>());
    if (LuaUpdateViewsHolder* l = LuaViewsHolder.get()) {
        l->Init();
        l->OnCreateViewsHolder(this);
    }
}

void GridInfinityScrollView::SetCount(int count, bool endEdgeStationary, bool keepVelocity) {
    if (count < 0) throw std::out_of_range("SetCount: count " + std::to_string(count) + " out of range (< 0)");
    Data.assign(static_cast<size_t>(count), InfinityCellModel{});
    ChangeItemsCount(ItemCountChangeMode::Reset, count, -1, endEdgeStationary, keepVelocity);
}

void GridInfinityScrollView::Insert(int index, int itemsCount, bool endEdgeStationary, bool keepVelocity) {
    // An index equal to the size is allowed and appends: with 5 cells, Insert(5, 2) gives 7.
    if (itemsCount < 0 || index < 0 || index > static_cast<int>(Data.size()))
        throw std::out_of_range("Insert: " + std::to_string(itemsCount) + " items at " + std::to_string(index) +
                                " out of range 0.." + std::to_string(Data.size()));
    Data.insert(Data.begin() + index, static_cast<size_t>(itemsCount), InfinityCellModel{});
    // The mode is Reset, so the count passed is the new total and not itemsCount.
    ChangeItemsCount(ItemCountChangeMode::Reset, static_cast<int>(Data.size()), -1, endEdgeStationary, keepVelocity);
}

void GridInfinityScrollView::RemoveRange(int index, int itemsCount, bool endEdgeStationary, bool keepVelocity) {
    // The sum is taken in 64 bits, so a large index cannot wrap round and pass the check.
    if (itemsCount < 0 || index < 0 || static_cast<int64_t>(index) + itemsCount > static_cast<int64_t>(Data.size()))
        throw std::out_of_range("RemoveRange: " + std::to_string(itemsCount) + " items at " + std::to_string(index) +
                                " out of range 0.." + std::to_string(Data.size()));
    Data.erase(Data.begin() + index, Data.begin() + index + itemsCount);
    ChangeItemsCount(ItemCountChangeMode::Reset, static_cast<int>(Data.size()), -1, endEdgeStationary, keepVelocity);
}

void GridInfinityScrollView::OnCellViewsHolderCreated(CellViewsHolder* cell, CellGroupViewsHolder* group) {
    GridAdapterBase::OnCellViewsHolderCreated(cell, group);
    if (onCreateViewsHolder) onCreateViewsHolder.Call(static_cast<InfinityCellViewsHolder*>(cell));
}

void GridInfinityScrollView::UpdateCellViewsHolder(CellViewsHolder* c) {
    // The cast holds because CreateCellViewsHolder makes InfinityCellViewsHolder objects.
    auto* cell = static_cast<InfinityCellViewsHolder*>(c);
    if (onUpdateViewsHolder) onUpdateViewsHolder.Call(cell);
    if (LuaUpdateViewsHolder* l = cell->LuaViewsHolder.get()) l->OnUpdateViewsHolder(cell);
}
