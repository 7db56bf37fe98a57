/*
 * Keeps one size flag for each item in mData, beside the count held by the list base, and leaves
 * the content to scripts. SetCount, Insert and RemoveRange all go through ChangeItemsCount, which
 * edits mData before the base acts. Binding a holder looks up its flag by ItemIndex, and a set
 * flag has the item measured again. The flag is cleared when the item's size along the scroll axis
 * is reported.
 */
#include "HUD/Common/UI/InfinityScrollView.h"

#include <stdexcept>
#include <string>

#include "platform/core/GameObject.h"

using namespace Engine;

void InfinityItemViewHolder::CollectViews() {
    BaseItemViewsHolder::CollectViews();
    RectTransform* r = root.get();
    if (!r) return;
    ContentSizeFitter = Ref<Engine::ContentSizeFitter>(r->gameObject()->GetComponent<Engine::ContentSizeFitter>());
    if (Engine::ContentSizeFitter* f = ContentSizeFitter.get()) f->SetEnabled(false);  // on only while measured
    LuaViewsHolder = Ref<LuaUpdateViewsHolder>(r->gameObject()->GetComponent<LuaUpdateViewsHolder>());
    if (LuaUpdateViewsHolder* l = LuaViewsHolder.get()) {
        l->Init();
        l->OnCreateViewsHolder(this);
    }
}

void InfinityItemViewHolder::MarkForRebuild() {
    BaseItemViewsHolder::MarkForRebuild();
    if (Engine::ContentSizeFitter* f = ContentSizeFitter.get()) f->SetEnabled(true);
}

// Undoes MarkForRebuild in reverse order: the fitter goes off first, then the base is told.
void InfinityItemViewHolder::UnmarkForRebuild() {
    if (Engine::ContentSizeFitter* f = ContentSizeFitter.get()) f->SetEnabled(false);
    BaseItemViewsHolder::UnmarkForRebuild();
}

void InfinityScrollView::SetCount(int itemsCount, bool endEdgeStationary, bool keepVelocity) {
    ChangeItemsCount(ItemCountChangeMode::Reset, itemsCount, -1, endEdgeStationary, keepVelocity);
}

void InfinityScrollView::Insert(int index, int itemsCount, bool endEdgeStationary, bool keepVelocity) {
    ChangeItemsCount(ItemCountChangeMode::Insert, itemsCount, index, endEdgeStationary, keepVelocity);
}

void InfinityScrollView::RemoveRange(int index, int itemsCount, bool endEdgeStationary, bool keepVelocity) {
    // The sum is 64-bit so it cannot overflow. With 10 items, RemoveRange(8, 2) ends at 10 and
    // passes, while (8, 3) ends at 11 and throws.
    if (itemsCount < 0 || index < 0 || static_cast<int64_t>(index) + std::max(itemsCount, 0) > (int64_t)mData.size())
        throw std::out_of_range("RemoveRange: " + std::to_string(itemsCount) + " items at " + std::to_string(index) +
                                " out of range 0.." + std::to_string(mData.size()));
    if (itemsCount == 0) return;
    ChangeItemsCount(ItemCountChangeMode::Remove, itemsCount, index, endEdgeStationary, keepVelocity);
}

// Only sets the flag; the item is measured again when UpdateViewsHolder next binds it.
void InfinityScrollView::MarkItemSizeChange(int index) {
    if (index < 0 || index >= static_cast<int>(mData.size()))
        throw std::out_of_range("MarkItemSizeChange: index " + std::to_string(index) + " out of range 0.." +
                                std::to_string(static_cast<int>(mData.size()) - 1));
    mData[static_cast<size_t>(index)].HasPendingVisualSizeChange = true;
}

void InfinityScrollView::ChangeItemsCount(ItemCountChangeMode mode, int itemsCount, int index, bool endEdgeStationary,
                                          bool keepVelocity) {
    // A false result leaves models and list as they were. It has to come first because the edits
    // below check nothing themselves.
    if (!PrepareCountChange(mode, itemsCount, index)) return;
    if (mode == ItemCountChangeMode::Reset) {
        mData.assign(static_cast<size_t>(itemsCount), InfinityModel{});
    } else if (mode == ItemCountChangeMode::Insert) {
        mData.insert(mData.begin() + index, static_cast<size_t>(itemsCount), InfinityModel{});
    } else {
        mData.erase(mData.begin() + index, mData.begin() + index + itemsCount);
    }
    ListAdapterBase::ChangeItemsCount(mode, itemsCount, index, endEdgeStationary, keepVelocity);
}

std::unique_ptr<BaseItemViewsHolder> InfinityScrollView::CreateViewsHolder(int itemIndex) {
    auto h = std::make_unique<InfinityItemViewHolder>();
    h->Init(mParams.itemTemplate.get(), mParams.content.get(), itemIndex);
    if (onCreateViewsHolder) onCreateViewsHolder.Call(static_cast<InfinityItemViewHolder*>(h.get()));
    return h;
}

void InfinityScrollView::UpdateViewsHolder(BaseItemViewsHolder* holder) {
    auto* h = static_cast<InfinityItemViewHolder*>(holder);
    InfinityModel& model = mData[static_cast<size_t>(h->ItemIndex)];
    if (onUpdateViewsHolder) onUpdateViewsHolder.Call(h);
    if (LuaUpdateViewsHolder* l = h->LuaViewsHolder.get()) l->OnUpdateViewsHolder(h);
    // Marked after the script calls, so that the measuring sees the new content.
    if (model.HasPendingVisualSizeChange) {
        h->MarkForRebuild();
        ScheduleComputeVisibilityTwinPass();
    }
}

void InfinityScrollView::RebuildLayoutDueToScrollViewSizeChange() {
    // Flags are set before the base call, so holders bound during it are measured again.
    for (InfinityModel& m : mData) m.HasPendingVisualSizeChange = true;
    ListAdapterBase::RebuildLayoutDueToScrollViewSizeChange();
}

void InfinityScrollView::OnItemHeightChangedPreTwinPass(BaseItemViewsHolder* holder) {
    ListAdapterBase::OnItemHeightChangedPreTwinPass(holder);
    // Height settles the size of a vertical list only; in a horizontal one the flag waits for the
    // width.
    if (!mParams.IsHorizontal()) mData[static_cast<size_t>(holder->ItemIndex)].HasPendingVisualSizeChange = false;
}

void InfinityScrollView::OnItemWidthChangedPreTwinPass(BaseItemViewsHolder* holder) {
    ListAdapterBase::OnItemWidthChangedPreTwinPass(holder);
    if (mParams.IsHorizontal()) mData[static_cast<size_t>(holder->ItemIndex)].HasPendingVisualSizeChange = false;
}
