/*
 * Wraps script messages in models, binds them to reusable item holders and passes list events on
 * to the script handles. Edits go through the ModelList returned by Data(), and UpdateViewsHolder
 * reads the models back from it when an item is bound. Measuring is driven by the model's
 * HasPendingVisualSizeChange: a bind that finds it set marks the holder for rebuild and schedules
 * a twin pass, and the size callbacks before that pass clear it. The base class usually acts first
 * and the script handle is told afterwards.
 */
#include "HUD/Common/UI/LuaChatScrollView.h"

#include <algorithm>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

using namespace Engine;
using Engine::Lua::LuaRef;
using Engine::Lua::LuaTable;

float LuaChatMessageViewsHolder::POPUP_ANIMATION_TIME = 0.2f;

void ListItemHandle::CollectViews(RectTransform*) {
    // Emptied first, so a handle whose script behaviour is gone or has no instance ends up with an
    // empty table, not the previous one.
    Table = {};
    if (Tarvik::LuaBehaviour* b = mLua.get())
        if (auto t = b->GetLuaInstance()) Table = *t;
}

// The script receives the list's own model, not a bare message, so a SetMessage on it changes the
// data the list holds.
void ListItemHandle::UpdateFromModel(const std::shared_ptr<LuaChatMessageModel>& model, int itemIndex) {
    CallLuaHandler::SafeCall(mLua.get(), "UpdateFromModel", model, itemIndex);
}

void ListItemHandle::OnCreateViewsHolder(BaseParams* parameters, LuaChatMessageViewsHolder* holder) {
    CallLuaHandler::SafeCall(mLua.get(), "OnCreateViewsHolder", parameters, holder);
}

void LuaChatMessageViewsHolder::CollectViews() {
    BaseItemViewsHolder::CollectViews();
    RectTransform* r = root.get();
    // Without a root there is no object to search, and the handle and fitter stay as they were.
    if (!r) return;
    mHandle = Ref<ListItemHandle>(r->gameObject()->GetComponent<ListItemHandle>());
    if (ListItemHandle* h = mHandle.get()) h->CollectViews(r);
    ContentSizeFitter = Ref<Engine::ContentSizeFitter>(r->gameObject()->GetComponent<Engine::ContentSizeFitter>());
    if (Engine::ContentSizeFitter* f = ContentSizeFitter.get()) f->SetEnabled(false);  // on only while measured
}

void LuaChatMessageViewsHolder::MarkForRebuild() {
    BaseItemViewsHolder::MarkForRebuild();
    if (Engine::ContentSizeFitter* f = ContentSizeFitter.get()) f->SetEnabled(true);
}

// Mirrors MarkForRebuild in reverse order: the fitter goes off before the base class does its
// part.
void LuaChatMessageViewsHolder::UnmarkForRebuild() {
    if (Engine::ContentSizeFitter* f = ContentSizeFitter.get()) f->SetEnabled(false);
    BaseItemViewsHolder::UnmarkForRebuild();
}

// The flag is cleared even when the item has no handle; the start time keeps its old value until
// the next activation.
void LuaChatMessageViewsHolder::DeactivatePopupAnimation() {
    if (ListItemHandle* h = mHandle.get()) h->DeactivatePopupAnimation();
    IsPopupAnimationActive = false;
}

void LuaChatMessageViewsHolder::ActivatePopulAnimation(float time) {
    if (ListItemHandle* h = mHandle.get()) h->ActivatePopulAnimation(time);
    PopupAnimationStartTime = time;
    IsPopupAnimationActive = true;
}

// Built on first use and tied to this view. The class reaches the models through here, so mData is
// never dereferenced while null.
ModelList<LuaChatMessageModel>& LuaChatScrollView::Data() {
    if (!mData) mData = std::make_shared<ModelList<LuaChatMessageModel>>(this);
    return *mData;
}

// Makes one new model per message in the same order, so models[i] wraps messages[i]. Each starts
// flagged, which gets it measured at its first bind.
std::vector<LuaChatScrollView::Model> LuaChatScrollView::MakeModels(const std::vector<LuaRef>& messages) const {
    std::vector<Model> models;
    models.reserve(messages.size());
    for (const LuaRef& m : messages) models.push_back(std::make_shared<LuaChatMessageModel>(m));
    return models;
}

// Of the edits here, this is the one that asks for initialisation itself, and it does so before
// the data is replaced.
void LuaChatScrollView::ResetItems(const std::vector<LuaRef>& messages, bool freezeEndEdge) {
    CheckInit();
    Data().ResetItems(MakeModels(messages), freezeEndEdge);
}

void LuaChatScrollView::InsterItems(int index, const std::vector<LuaRef>& messages, bool freezeEndEdge) {
    Data().InsertItems(index, MakeModels(messages), freezeEndEdge);
}

void LuaChatScrollView::InsertItemsAtEnd(const std::vector<LuaRef>& messages, bool freezeEndEdge) {
    Data().InsertItemsAtEnd(MakeModels(messages), freezeEndEdge);
}

void LuaChatScrollView::InsertOne(int index, LuaRef message, bool freezeEndEdge) {
    Data().InsertOne(index, std::make_shared<LuaChatMessageModel>(std::move(message)), freezeEndEdge);
}

void LuaChatScrollView::InsertOneAtStart(LuaRef message, bool freezeEndEdge) {
    Data().InsertOneAtStart(std::make_shared<LuaChatMessageModel>(std::move(message)), freezeEndEdge);
}

void LuaChatScrollView::InsertOneAtEndToBottom(LuaRef message, bool freezeEndEdge, bool scrollToBottom, float duration) {
    Data().InsertOneAtEnd(std::make_shared<LuaChatMessageModel>(std::move(message)), freezeEndEdge);
    // The insert has already run, so the last index is the new message: with 4 messages before,
    // Count() is now 5 and the glide goes to index 4. The duration matters only in this branch.
    if (scrollToBottom) SmoothScrollTo(Data().Count() - 1, duration);
}

void LuaChatScrollView::ClearItem(bool freezeEndEdge) {
    // An empty list is left alone, so no removal of zero items is requested.
    if (Data().Count() > 0) Data().RemoveItems(0, Data().Count(), freezeEndEdge);
}

// Takes a position among the visible holders, while GetItemLuaByIndex takes an item index and
// finds it only if that item is visible. Both return nullopt for a missing holder, a missing
// handle or an empty table, so a returned table always holds something to index.
std::optional<LuaTable> LuaChatScrollView::GetItemLua(int visibleIndex) const {
    auto* h = static_cast<LuaChatMessageViewsHolder*>(GetItemViewsHolder(visibleIndex));
    if (!h || !h->mHandle) return std::nullopt;
    LuaTable t = h->Table();
    return t ? std::optional<LuaTable>(t) : std::nullopt;
}

std::optional<LuaTable> LuaChatScrollView::GetItemLuaByIndex(int itemIndex) const {
    auto* h = static_cast<LuaChatMessageViewsHolder*>(GetItemViewsHolderIfVisible(itemIndex));
    if (!h || !h->mHandle) return std::nullopt;
    LuaTable t = h->Table();
    return t ? std::optional<LuaTable>(t) : std::nullopt;
}

void LuaChatScrollView::ChangeItemsCount(ItemCountChangeMode mode, int itemsCount, int index, bool endEdgeStationary,
                                         bool keepVelocity) {
    // Flags every model so that each is measured again after a reset. This has to precede the base
    // call, because a bind made during that call would read the flags. Other modes leave them
    // alone, so items already measured keep their state.
    if (mode == ItemCountChangeMode::Reset)
        for (const Model& m : Data().Models()) m->HasPendingVisualSizeChange = true;
    ListAdapterBase::ChangeItemsCount(mode, itemsCount, index, endEdgeStationary, keepVelocity);
    hideGizmo.Invoke();
}

bool LuaChatScrollView::ScrollTo(int itemIndex, float offset, float pivot) {
    if (GetItemsCount() == 0) return false;
    // Valid indexes run from 0 to the count minus 1: with 5 items, 4 is passed on and 5 is
    // refused.
    if (itemIndex < 0 || itemIndex >= GetItemsCount()) {
        Debug::LogError(kScrollToError);
        return false;
    }
    return ListAdapterBase::ScrollTo(itemIndex, offset, pivot);
}

bool LuaChatScrollView::SmoothScrollTo(int itemIndex, float duration) {
    return ListAdapterBase::SmoothScrollTo(itemIndex, duration, 0.5f, 0.5f, {}, {}, true);
}

bool LuaChatScrollView::SmoothScrollTo(int itemIndex, float duration, float offset, float pivot) {
    // A duration of 0 becomes 0.01 and 12 becomes 9, whereas the two-argument overload hands its
    // value on unchanged.
    return ListAdapterBase::SmoothScrollTo(itemIndex, std::clamp(duration, 0.01f, 9.f), offset, pivot, {}, {}, true);
}

void LuaChatScrollView::CancelUserAnimations() {
    ListAdapterBase::CancelUserAnimations();
    if (ListScrollViewHandle* h = handle.get()) Hook([&] { h->CancelUserAnimations(); });
}

void LuaChatScrollView::OnBeginDrag(PointerEventData& e) {
    ListAdapterBase::OnBeginDrag(e);
    // Declared after the base call and alive until the function returns, so it covers the handle's
    // callback but not the base class's own drag handling. The other two pointer events follow the
    // same order.
    Scope scope(*this, true);
    if (ListScrollViewHandle* h = handle.get()) Hook([&] { h->OnBeginDrag(&e); });
}

void LuaChatScrollView::OnEndDrag(PointerEventData& e) {
    ListAdapterBase::OnEndDrag(e);
    Scope scope(*this, true);
    if (ListScrollViewHandle* h = handle.get()) Hook([&] { h->OnEndDrag(&e); });
}

void LuaChatScrollView::OnPointerExit(PointerEventData& e) {
    ListAdapterBase::OnPointerExit(e);
    Scope scope(*this, true);
    if (ListScrollViewHandle* h = handle.get()) Hook([&] { h->OnPointerExit(&e); });
}

// Holders are created here as LuaChatMessageViewsHolder, and the static_casts in the other methods
// depend on that. Init has to come before OnCreateViewsHolder, which goes through mHandle and does
// nothing while it is unset.
std::unique_ptr<BaseItemViewsHolder> LuaChatScrollView::CreateViewsHolder(int itemIndex) {
    auto h = std::make_unique<LuaChatMessageViewsHolder>();
    h->Init(mParams.itemTemplate.get(), mParams.content.get(), itemIndex);
    h->OnCreateViewsHolder(&mParams);
    return h;
}

void LuaChatScrollView::UpdateViewsHolder(BaseItemViewsHolder* holder) {
    auto* h = static_cast<LuaChatMessageViewsHolder*>(holder);
    // A count changed without its models (a script's own ChangeItemsCount) leaves items without one.
    if (h->ItemIndex >= Data().Count()) return;
    const Model& model = Data()[static_cast<size_t>(h->ItemIndex)];
    h->UpdateFromModel(model, h->ItemIndex);
    // The flag is not cleared here. It stays set until a size callback runs ClearFlag, so a rebind
    // before the measuring asks for it again.
    if (model->HasPendingVisualSizeChange) {
        h->MarkForRebuild();
        ScheduleComputeVisibilityTwinPass();
    }
}

void LuaChatScrollView::OnBeforeRecycleOrDisableViewsHolder(BaseItemViewsHolder* holder, int newItemIndex) {
    auto* h = static_cast<LuaChatMessageViewsHolder*>(holder);
    // The holder is about to serve another item or none, so the popup is stopped now; otherwise
    // the next item would inherit a running animation.
    if (ListItemHandle* handleOfItem = h->mHandle.get()) handleOfItem->DeactivatePopupAnimation();
    h->IsPopupAnimationActive = false;
    ListAdapterBase::OnBeforeRecycleOrDisableViewsHolder(holder, newItemIndex);
}

void LuaChatScrollView::RebuildLayoutDueToScrollViewSizeChange() {
    // Measured sizes may no longer fit the new view size, so every model is flagged before the
    // base class rebuilds the layout.
    for (const Model& m : Data().Models()) m->HasPendingVisualSizeChange = true;
    ListAdapterBase::RebuildLayoutDueToScrollViewSizeChange();
}

void LuaChatScrollView::ClearFlag(BaseItemViewsHolder* holder) {
    // A holder whose index has no model, being negative or at or past Count(), is ignored.
    if (holder->ItemIndex >= 0 && holder->ItemIndex < Data().Count())
        Data()[static_cast<size_t>(holder->ItemIndex)]->HasPendingVisualSizeChange = false;
}

// The height and width callbacks both clear the flag, so it is dropped whichever axis the items
// are sized along.
void LuaChatScrollView::OnItemHeightChangedPreTwinPass(BaseItemViewsHolder* holder) {
    ListAdapterBase::OnItemHeightChangedPreTwinPass(holder);
    ClearFlag(holder);
}

void LuaChatScrollView::OnItemWidthChangedPreTwinPass(BaseItemViewsHolder* holder) {
    ListAdapterBase::OnItemWidthChangedPreTwinPass(holder);
    ClearFlag(holder);
}

void LuaChatScrollView::OnScrollPositionChanged(double normPos) {
    ListAdapterBase::OnScrollPositionChanged(normPos);
    if (ListScrollViewHandle* h = handle.get()) h->OnScrollPositionChanged(normPos);
}
