/*
 * Runs a scrolling list whose items may use different templates, with a script on each item's
 * root. Incoming records are checked and turned into shared models; a model's template index
 * decides which template a new holder is built from and whether an old holder may be reused for
 * it. Updating a holder gives the model to its script and asks for a sizing pass while the model
 * is flagged as pending. The flag drops when a size is reported and rises again on a reset or a
 * resize of the scroll view.
 */
#include "HUD/Common/UI/LuaMultiTemplateList.h"

#include <algorithm>
#include <stdexcept>

#include "HUD/Common/UI/CallLuaHandler.h"
#include "HUD/Common/UI/LuaChatScrollView.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

using namespace Engine;
using Engine::Lua::LuaRef;
using Engine::Lua::LuaTable;

std::optional<LuaTable> LuaMultiTemplateListViewsHolder::Table() const {
    Tarvik::LuaBehaviour* b = luaBehaviour.get();
    // Empty both when there is no component and when the component has no script instance.
    return b ? b->GetLuaInstance() : std::nullopt;
}

void LuaMultiTemplateListViewsHolder::CollectViews() {
    BaseItemViewsHolder::CollectViews();
    RectTransform* r = root.get();
    // Without a root, the script and fitter references keep their former values.
    if (!r) return;
    luaBehaviour = Ref<Tarvik::LuaBehaviour>(r->gameObject()->GetComponent<Tarvik::LuaBehaviour>());
    CSF = Ref<ContentSizeFitter>(r->gameObject()->GetComponent<ContentSizeFitter>());
    if (ContentSizeFitter* f = CSF.get()) f->SetEnabled(false);  // on only while measured
}

void LuaMultiTemplateListViewsHolder::MarkForRebuild() {
    BaseItemViewsHolder::MarkForRebuild();
    // The fitter is switched on before the script hook, so the script can prepare its content with
    // fitting active. Unmarking switches it off first, then tells the script, then the base.
    if (ContentSizeFitter* f = CSF.get()) f->SetEnabled(true);
    Call("OnMarkForRebuild");
}

void LuaMultiTemplateListViewsHolder::UnmarkForRebuild() {
    if (ContentSizeFitter* f = CSF.get()) f->SetEnabled(false);
    Call("OnUnmarkForRebuild");
    BaseItemViewsHolder::UnmarkForRebuild();
}

ModelList<LuaMultiTemplateListModel>& LuaMultiTemplateList::Data() {
    if (!mData) mData = std::make_shared<ModelList<LuaMultiTemplateListModel>>(this);
    return *mData;
}

std::vector<LuaMultiTemplateList::Model> LuaMultiTemplateList::MakeModels(const Records& records) const {
    // All records are checked before a model is made, so one bad index rejects the whole batch.
    // With 3 templates, index 3 throws and the message gives the range 0..2. With no templates,
    // any record throws, but an empty batch passes.
    const int templates = static_cast<int>(mParams.itemTemplates.size());
    for (const auto& r : records)
        if (r.templateIndex < 0 || r.templateIndex >= templates)
            throw std::out_of_range("LuaMultiTemplateList: templateIndex " + std::to_string(r.templateIndex) +
                                    " out of range 0.." + std::to_string(templates - 1));
    std::vector<Model> models;
    models.reserve(records.size());
    for (const auto& r : records)
        models.push_back(std::make_shared<LuaMultiTemplateListModel>(LuaMultiTemplateListModel{r.data, r.templateIndex, true}));
    return models;
}

void LuaMultiTemplateList::ResetItemsByReplacingListInstance(const Records& models, bool freezeEndEdge) {
    // Validation can throw, so it runs while the old list is still in place. The new list is
    // assigned before it is filled, so calls to Data() during the reset reach the new one.
    auto made = MakeModels(models);
    mData = std::make_shared<ModelList<LuaMultiTemplateListModel>>(this);
    mData->ResetItems(std::move(made), freezeEndEdge);
}

std::optional<LuaTable> LuaMultiTemplateList::GetItemLua(int visibleIndex) const {
    auto* h = static_cast<LuaMultiTemplateListViewsHolder*>(GetItemViewsHolder(visibleIndex));
    return h ? h->Table() : std::nullopt;
}

void LuaMultiTemplateList::SortVisibleViewsHolderInHierarchy(const Comparison& comparison) {
    std::vector<LuaMultiTemplateListViewsHolder*> sorted;
    // Works on a copy of the pointers. The hierarchy is touched only after sorting has ended, so
    // an exception from the comparator leaves it as it was.
    for (BaseItemViewsHolder* h : VisibleHolders()) sorted.push_back(static_cast<LuaMultiTemplateListViewsHolder*>(h));
    // Insertion sort: stable, and any comparator (even an inconsistent one) ends it.
    for (size_t i = 1; i < sorted.size(); ++i)
        for (size_t j = i; j > 0 && comparison(sorted[j], sorted[j - 1]) < 0; --j) std::swap(sorted[j], sorted[j - 1]);
    // Going upwards matters: placing item i leaves the ones already set at 0 to i-1 where they
    // are. A holder without a root is passed over.
    for (size_t i = 0; i < sorted.size(); ++i)
        if (RectTransform* r = sorted[i]->root.get()) r->SetSiblingIndex(static_cast<int>(i));
}

void LuaMultiTemplateList::ChangeItemsCount(ItemCountChangeMode mode, int itemsCount, int index, bool endEdgeStationary,
                                            bool keepVelocity) {
    // Every model needs measuring again after a reset, and the flags must be up before the base
    // updates any holders.
    if (mode == ItemCountChangeMode::Reset)
        for (const Model& m : Data().Models()) m->PendingToChangeSize = true;
    ListAdapterBase::ChangeItemsCount(mode, itemsCount, index, endEdgeStationary, keepVelocity);
}

bool LuaMultiTemplateList::ScrollTo(int itemIndex, float offset, float pivot) {
    // An empty list is a quiet false; only a bad index into a filled list is logged.
    if (GetItemsCount() == 0) return false;
    if (itemIndex < 0 || itemIndex >= GetItemsCount()) {
        Debug::LogError(LuaChatScrollView::kScrollToError);
        return false;
    }
    return ListAdapterBase::ScrollTo(itemIndex, offset, pivot);
}

bool LuaMultiTemplateList::SmoothScrollTo(int itemIndex, float duration) {
    // Offset and pivot are both the middle, and the duration is passed on as given. The qualified
    // name is needed because the overloads in this class hide the base's.
    return ListAdapterBase::SmoothScrollTo(itemIndex, duration, 0.5f, 0.5f, {}, {}, true);
}

bool LuaMultiTemplateList::SmoothScrollTo(int itemIndex, float duration, float offset, float pivot) {
    // Holds the duration within 0.01 to 9: 0 becomes 0.01 and 20 becomes 9.
    return ListAdapterBase::SmoothScrollTo(itemIndex, std::clamp(duration, 0.01f, 9.f), offset, pivot, {}, {}, true);
}

void LuaMultiTemplateList::Trace(const std::string& text) const {
    if (mParams.OpenDebugLog) Debug::LogError("【MTL" + std::to_string(GetInstanceID()) + "】:" + text);
}

double LuaMultiTemplateList::DefaultItemSize() const {
    // A configured size wins. Without one, the first template's extent along the scroll direction
    // is used: a 300 by 80 template gives 80 in a vertical list and 300 in a horizontal one. An
    // extent of zero falls back to the base.
    if (mParams.defaultItemSize > 0 || mParams.itemTemplates.empty() || !mParams.itemTemplates.front())
        return ListAdapterBase::DefaultItemSize();
    const Vector2 s = mParams.itemTemplates.front()->rect().size();
    const double along = mParams.IsHorizontal() ? s.x : s.y;
    return along > 0 ? along : ListAdapterBase::DefaultItemSize();
}

std::unique_ptr<BaseItemViewsHolder> LuaMultiTemplateList::CreateViewsHolder(int itemIndex) {
    const int t = Data()[static_cast<size_t>(itemIndex)]->TemplateIndex;
    auto h = std::make_unique<LuaMultiTemplateListViewsHolder>();
    // The index was checked when the model was made, but at() still throws if the template list
    // has shrunk since.
    h->Init(mParams.itemTemplates.at(static_cast<size_t>(t)).get(), mParams.content.get(), itemIndex);
    h->SuitableModelTemplateIndex = t;
    // The hook comes last, so the script receives a holder that is initialised and knows its
    // template.
    h->OnViewsHolderCreated(t, &mParams);
    return h;
}

void LuaMultiTemplateList::UpdateViewsHolder(BaseItemViewsHolder* holder) {
    auto* h = static_cast<LuaMultiTemplateListViewsHolder*>(holder);
    if (h->ItemIndex >= Data().Count()) return;
    const Model& model = Data()[static_cast<size_t>(h->ItemIndex)];
    h->OnModelAttached(model, h->ItemIndex);
    // Tested after the script call, because the script works on this same shared model.
    if (model->PendingToChangeSize) ScheduleComputeVisibilityTwinPass();
}

bool LuaMultiTemplateList::IsRecyclable(BaseItemViewsHolder* holder, int index) {
    // The count test must stay first: it guards the lookup on the right. A holder built from
    // template 0 is refused for a model with template 1, since its views would not fit.
    return index < Data().Count() &&
           static_cast<LuaMultiTemplateListViewsHolder*>(holder)->SuitableModelTemplateIndex ==
               Data()[static_cast<size_t>(index)]->TemplateIndex;
}

void LuaMultiTemplateList::OnBeforeRecycleOrDisableViewsHolder(BaseItemViewsHolder* holder, int newItemIndex) {
    Trace("OnBeforeRecycleOrDisableViewsHolder, " + std::to_string(holder->ItemIndex) + ", " + std::to_string(newItemIndex));
    // The script hears of the change before the base handles it.
    static_cast<LuaMultiTemplateListViewsHolder*>(holder)->OnBeforeRecycleOrDisableCellViewsHolder(newItemIndex);
    ListAdapterBase::OnBeforeRecycleOrDisableViewsHolder(holder, newItemIndex);
}

void LuaMultiTemplateList::OnBeforeDestroyViewsHolder(BaseItemViewsHolder* holder, bool isActive) {
    Trace("OnBeforeDestroyViewsHolder, " + std::to_string(holder->ItemIndex) + ", " + (isActive ? "True" : "False"));
    ListAdapterBase::OnBeforeDestroyViewsHolder(holder, isActive);
}

void LuaMultiTemplateList::RebuildLayoutDueToScrollViewSizeChange() {
    Trace("RebuildLayoutDueToScrollViewSizeChange");
    // The new viewport may change how items wrap or stretch, so every model is flagged before the
    // base lays out again.
    for (const Model& m : Data().Models()) m->PendingToChangeSize = true;
    ListAdapterBase::RebuildLayoutDueToScrollViewSizeChange();
}

double LuaMultiTemplateList::UpdateItemSizeOnTwinPass(BaseItemViewsHolder* holder) {
    Trace("UpdateItemSizeOnTwinPass, " + std::to_string(holder->ItemIndex));
    // The script goes first, so adjustments it makes to the views come before the base works out
    // the size.
    static_cast<LuaMultiTemplateListViewsHolder*>(holder)->OnUpdateItemSizeOnTwinPass();
    return ListAdapterBase::UpdateItemSizeOnTwinPass(holder);
}

void LuaMultiTemplateList::SizeReported(BaseItemViewsHolder* holder, bool height) {
    Trace(std::string(height ? "OnItemHeightChangedPreTwinPass, " : "OnItemWidthChangedPreTwinPass, ") +
          std::to_string(holder->ItemIndex));
    // A holder's index may lie outside the current data, so it is checked before use. Clearing the
    // flag here stops later updates of the same item from asking for another sizing pass.
    if (holder->ItemIndex >= 0 && holder->ItemIndex < Data().Count())
        Data()[static_cast<size_t>(holder->ItemIndex)]->PendingToChangeSize = false;
    auto* h = static_cast<LuaMultiTemplateListViewsHolder*>(holder);
    if (height)
        h->OnItemHeightChangedPreTwinPass();
    else
        h->OnItemWidthChangedPreTwinPass();
}

void LuaMultiTemplateList::OnItemHeightChangedPreTwinPass(BaseItemViewsHolder* holder) {
    ListAdapterBase::OnItemHeightChangedPreTwinPass(holder);
    SizeReported(holder, true);
}

void LuaMultiTemplateList::OnItemWidthChangedPreTwinPass(BaseItemViewsHolder* holder) {
    ListAdapterBase::OnItemWidthChangedPreTwinPass(holder);
    SizeReported(holder, false);
}

void LuaMultiTemplateList::OnScrollPositionChanged(double normPos) {
    ListAdapterBase::OnScrollPositionChanged(normPos);
    // Goes to the list's own script component, not to an item's, and only after the base has
    // handled the event.
    if (Tarvik::LuaBehaviour* b = luaBehaviour.get()) b->CallLua("OnScrollPositionChanged", normPos);
}

void LuaMultiTemplateList::OnItemsRefreshed(int prevCount, int newCount) {
    ListAdapterBase::OnItemsRefreshed(prevCount, newCount);
    if (Tarvik::LuaBehaviour* b = luaBehaviour.get()) b->CallLua("OnItemsRefreshed", prevCount, newCount);
}
