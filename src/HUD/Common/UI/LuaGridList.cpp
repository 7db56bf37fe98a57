/*
 * Shows script values in a grid and passes the life cycle of each cell on to the script on its
 * views. Values are wrapped in shared models held by one ModelList; updating a cell hands its
 * model to the script, and a model still flagged as pending asks for another sizing pass.
 * Rebuilding a group lays out its flagged cells first, clears their flags and then lets the base
 * work on the group. A full reset or a resize of the scroll view raises the flags again.
 */
#include "HUD/Common/UI/LuaGridList.h"

#include <stdexcept>

#include "platform/core/GameObject.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/LayoutRebuilder.h"

using namespace Engine;
using Engine::Lua::LuaRef;

RectTransform* LuaCellViewsHolder::GetViews() {
    RectTransform* r = root.get();
    Transform* views = r ? r->Find("Views") : nullptr;
    auto* rect = dynamic_cast<RectTransform*>(views);
    // Also reached when the root is gone, since the cast of a null pointer stays null. The parent
    // test refuses a match that is not a direct child.
    if (!rect || rect->parent() != r) throw std::runtime_error(kNoViews);
    return rect;
}

void LuaCellViewsHolder::CollectViews() {
    CellViewsHolder::CollectViews();
    RectTransform* v = views.get();
    luaBehaviour = Ref<Tarvik::LuaBehaviour>(v ? v->gameObject()->GetComponent<Tarvik::LuaBehaviour>() : nullptr);
}

void LuaCellViewsHolder::MarkForRebuild() {
    CellViewsHolder::MarkForRebuild();
    // The script hook runs after the base mark here and before the base unmark below, so both
    // hooks fall inside the base's marked span.
    Call("OnMarkForRebuild");
}

void LuaCellViewsHolder::UnmarkForRebuild() {
    Call("OnUnmarkForRebuild");
    CellViewsHolder::UnmarkForRebuild();
}

ModelList<LuaGridModel>& LuaGridList::Data() {
    if (!mData) mData = std::make_shared<ModelList<LuaGridModel>>(this);
    return *mData;
}

std::vector<LuaGridList::Model> LuaGridList::MakeModels(const std::vector<LuaRef>& values) {
    std::vector<Model> models;
    models.reserve(values.size());
    for (const LuaRef& v : values) models.push_back(std::make_shared<LuaGridModel>(LuaGridModel{v, true}));
    return models;
}

void LuaGridList::ResetItemsByReplacingListInstance(const std::vector<LuaRef>& items, bool freezeEndEdge) {
    // Models are made before the swap, so an exception here leaves the old list in place. Whoever
    // still holds the old shared list keeps it, detached from Data().
    auto made = MakeModels(items);
    mData = std::make_shared<ModelList<LuaGridModel>>(this);
    mData->ResetItems(std::move(made), freezeEndEdge);
}

void LuaGridList::ArrangeGroup(CellGroupViewsHolder* group) const {
    HorizontalOrVerticalLayoutGroup* layout = group->Layout();
    if (!layout) return;
    const bool reversed = mParams.reverseCellGroupArrangement;
    layout->SetReverseArrangement(reversed);
    // Anchors run row by row, three to a row, so the division keeps the vertical part: 4 (middle
    // centre) gives row 1, which becomes 5 when reversed and 3 otherwise.
    const int row = static_cast<int>(layout->childAlignment()) / 3;
    layout->SetChildAlignment(static_cast<TextAnchor>(row * 3 + (reversed ? 2 : 0)));
}

void LuaGridList::ChangeItemsCount(ItemCountChangeMode mode, int count, int index, bool endEdgeStationary,
                                   bool keepVelocity) {
    // Flags go up before the base call, so cells updated during it already see them.
    if (mode == ItemCountChangeMode::Reset)
        for (const Model& m : Data().Models()) m->PendingToChangeSize = true;
    GridAdapterBase::ChangeItemsCount(mode, count, index, endEdgeStationary, keepVelocity);
}

void LuaGridList::OnCellViewsHolderCreated(CellViewsHolder* cell, CellGroupViewsHolder* group) {
    GridAdapterBase::OnCellViewsHolderCreated(cell, group);
    ArrangeGroup(group);
    static_cast<LuaCellViewsHolder*>(cell)->Call("OnCellViewsHolderCreated", static_cast<BaseParams*>(&mParams),
                                                 static_cast<LuaCellViewsHolder*>(cell));
}

void LuaGridList::UpdateCellViewsHolder(CellViewsHolder* c) {
    auto* cell = static_cast<LuaCellViewsHolder*>(c);
    if (cell->ItemIndex >= Data().Count()) return;
    const Model& model = Data()[static_cast<size_t>(cell->ItemIndex)];
    // The model is shared, not copied, so a flag changed during this call counts in the test
    // below.
    cell->Call("OnModelAttached", model, cell->ItemIndex);
    if (model->PendingToChangeSize) ScheduleComputeVisibilityTwinPass();
}

void LuaGridList::OnBeforeRecycleOrDisableCellViewsHolder(CellViewsHolder* cell, int newItemIndex) {
    static_cast<LuaCellViewsHolder*>(cell)->Call("OnBeforeRecycleOrDisableCellViewsHolder", newItemIndex);
    GridAdapterBase::OnBeforeRecycleOrDisableCellViewsHolder(cell, newItemIndex);
}

double LuaGridList::ForceRebuildViewsHolder(CellGroupViewsHolder* group) {
    ArrangeGroup(group);
    // Reads mData directly, so a rebuild never creates the list. With 7 items, index 6 is handled
    // while -1 and 7 are skipped.
    if (mData) {
        for (auto& c : group->cells) {
            auto* cell = static_cast<LuaCellViewsHolder*>(c.get());
            if (cell->ItemIndex < 0 || cell->ItemIndex >= mData->Count()) continue;
            const Model& model = (*mData)[static_cast<size_t>(cell->ItemIndex)];
            if (!model->PendingToChangeSize) continue;
            cell->MarkForRebuild();
            if (RectTransform* r = cell->root.get()) LayoutRebuilder::ForceRebuildLayoutImmediate(r);
            // Cleared once the cell is laid out, so a repeated rebuild skips it until something
            // raises the flag again.
            model->PendingToChangeSize = false;
            cell->UnmarkForRebuild();
        }
    }
    // The base comes last, so it sees the cells at their new sizes.
    return GridAdapterBase::ForceRebuildViewsHolder(group);
}

void LuaGridList::RebuildLayoutDueToScrollViewSizeChange() {
    for (const Model& m : Data().Models()) m->PendingToChangeSize = true;
    GridAdapterBase::RebuildLayoutDueToScrollViewSizeChange();
}

void LuaGridList::OnItemHeightChangedPreTwinPass(BaseItemViewsHolder* group) {
    GridAdapterBase::OnItemHeightChangedPreTwinPass(group);
    for (auto& c : static_cast<CellGroupViewsHolder*>(group)->cells)
        static_cast<LuaCellViewsHolder*>(c.get())->Call("OnItemHeightChangedPreTwinPass");
}

void LuaGridList::OnItemWidthChangedPreTwinPass(BaseItemViewsHolder* group) {
    GridAdapterBase::OnItemWidthChangedPreTwinPass(group);
    for (auto& c : static_cast<CellGroupViewsHolder*>(group)->cells)
        static_cast<LuaCellViewsHolder*>(c.get())->Call("OnItemWidthChangedPreTwinPass");
}

void LuaGridList::OnScrollPositionChanged(double normPos) {
    GridAdapterBase::OnScrollPositionChanged(normPos);
    if (Tarvik::LuaBehaviour* b = luaBehaviour.get()) b->CallLua("OnScrollPositionChanged", normPos);
}
