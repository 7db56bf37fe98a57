/*
 * Declares the model, the holder and the view, and how they reach each other. The view owns the
 * models through a shared ModelList, a holder reaches its item's script through mHandle, and the
 * model carries the flag that links a changed message to a new measurement. Most edits simply
 * forward to Data(), while the overrides add script callbacks and flag handling around the base
 * class.
 */
#pragma once
// The chat-style script list: each item's model holds one script message; items are measured when
// their message changes; new messages go at the end and the view can glide to the bottom.
#include <memory>
#include <optional>
#include <vector>

#include "HUD/Common/UI/ListItemHandle.h"
#include "platform/core/PersistentEvent.h"
#include "platform/lua/Lua.h"
#include "platform/scrollview/ListAdapterBase.h"
#include "platform/scrollview/ModelList.h"
#include "platform/ui/ContentSizeFitter.h"

// One item's data, held by shared_ptr so that the list and a script callback can refer to the same
// object.
class LuaChatMessageModel {
public:
    explicit LuaChatMessageModel(Engine::Lua::LuaRef message) : mMessage(std::move(message)) {}
    const Engine::Lua::LuaRef& Message() const { return mMessage; }
    // Also flags the item for measuring.
    void SetMessage(Engine::Lua::LuaRef m) {
        mMessage = std::move(m);
        // This only records the need. A holder already showing the item is not rebound from here;
        // the flag takes effect at the next UpdateViewsHolder for it.
        HasPendingVisualSizeChange = true;
    }
    bool HasPendingVisualSizeChange = true;

private:
    Engine::Lua::LuaRef mMessage;
};

struct LuaChatParams : Engine::BaseParams {};

// Connects one item's on-screen object to its script handle. A holder is reused for different
// items, so state kept here, such as the popup fields, must be reset in
// OnBeforeRecycleOrDisableViewsHolder.
class LuaChatMessageViewsHolder : public Engine::BaseItemViewsHolder {
public:
    Engine::Ref<ListItemHandle> mHandle;
    // The member has the same name as its type, so inside this class the type must be written as
    // Engine::ContentSizeFitter.
    Engine::Ref<Engine::ContentSizeFitter> ContentSizeFitter;
    // The time given to ActivatePopulAnimation; it has meaning only while IsPopupAnimationActive
    // is true.
    float PopupAnimationStartTime = 0;
    bool IsPopupAnimationActive = false;
    static float POPUP_ANIMATION_TIME;

    // Gives an empty table when there is no handle, so callers can test the result instead of
    // checking the handle first.
    Engine::Lua::LuaTable Table() const { return mHandle ? mHandle->Table : Engine::Lua::LuaTable(); }
    void CollectViews() override;
    void MarkForRebuild() override;
    void UnmarkForRebuild() override;
    // Without a handle the update is dropped silently and the item keeps what it was showing.
    void UpdateFromModel(const std::shared_ptr<LuaChatMessageModel>& model, int itemIndex) {
        if (ListItemHandle* h = mHandle.get()) h->UpdateFromModel(model, itemIndex);
    }
    void OnCreateViewsHolder(Engine::BaseParams* p) {
        if (ListItemHandle* h = mHandle.get()) h->OnCreateViewsHolder(p, this);
    }
    void DeactivatePopupAnimation();
    void ActivatePopulAnimation(float time);
    // Only forwards the time. It neither compares it with POPUP_ANIMATION_TIME nor clears the
    // active flag, so ending the popup takes a call to DeactivatePopupAnimation.
    void UpdatePopupAnimation(float time) {
        if (ListItemHandle* h = mHandle.get()) h->UpdatePopupAnimation(time);
    }
};

class LuaChatScrollView : public Engine::ListAdapterBase {
public:
    using Model = std::shared_ptr<LuaChatMessageModel>;
    LuaChatParams mParams;
    // Optional: each use checks it for null, so the list also works without a script handle.
    Engine::Ref<ListScrollViewHandle> handle;
    Engine::PersistentEvent<> hideGizmo;

    Engine::BaseParams& Parameters() override { return mParams; }
    Engine::ModelList<LuaChatMessageModel>& Data();
    // Calls Data() first so that the returned pointer is never null, even before any message has
    // been added.
    const std::shared_ptr<Engine::ModelList<LuaChatMessageModel>>& SharedData() {
        Data();
        return mData;
    }

    void CheckInit() { Init(); }
    void ResetItems(const std::vector<Engine::Lua::LuaRef>& messages, bool freezeEndEdge);
    void InsterItems(int index, const std::vector<Engine::Lua::LuaRef>& messages, bool freezeEndEdge);
    void InsertItemsAtEnd(const std::vector<Engine::Lua::LuaRef>& messages, bool freezeEndEdge);
    void InsertOne(int index, Engine::Lua::LuaRef message, bool freezeEndEdge);
    void InsertOneAtStart(Engine::Lua::LuaRef message, bool freezeEndEdge);
    void InsertOneAtEnd(Engine::Lua::LuaRef message, bool freezeEndEdge) {
        // The duration of 0 is not used, because scrolling is turned off.
        InsertOneAtEndToBottom(std::move(message), freezeEndEdge, false, 0);
    }
    void InsertOneAtEndToBottom(Engine::Lua::LuaRef message, bool freezeEndEdge, bool scrollToBottom, float duration);
    void RemoveOne(int index, bool freezeEndEdge) { Data().RemoveOne(index, freezeEndEdge); }
    void RemoveItems(int index, int count, bool freezeEndEdge) { Data().RemoveItems(index, count, freezeEndEdge); }
    void ClearItem(bool freezeEndEdge);
    void MoveOneAtStart(int index, bool freezeEndEdge) { Data().MoveOneAtStart(index, freezeEndEdge); }
    void MoveOneAtEnd(int index, bool freezeEndEdge) { Data().MoveOneAtEnd(index, freezeEndEdge); }
    Model GetChat(int index) { return Data().At(index); }
    std::optional<Engine::Lua::LuaTable> GetItemLua(int visibleIndex) const;
    std::optional<Engine::Lua::LuaTable> GetItemLuaByIndex(int itemIndex) const;
    // An exact fit counts as enough: content of 800 in a viewport of 800 gives true, 799 gives
    // false.
    bool IsDataEnoughToFillScreen() const { return GetContentSize() >= GetViewportSize(); }

    void ChangeItemsCount(Engine::ItemCountChangeMode mode, int itemsCount, int index = -1,
                          bool contentPanelEndEdgeStationary = false, bool keepVelocity = false) override;
    // Nothing on an empty list; an index outside the items logs and scrolls nothing.
    bool ScrollTo(int itemIndex, float normalizedOffsetFromViewportStart = 0.5f,
                  float normalizedPositionOfItemPivotToUse = 0.5f) override;
    // Offset and pivot 0.5, duration as given, replacing a running glide.
    bool SmoothScrollTo(int itemIndex, float duration);
    // The duration clamped to 0.01 .. 9 s.
    bool SmoothScrollTo(int itemIndex, float duration, float offset, float pivot);
    // Aims at the last model's index, so 10 messages give index 9, and passes the duration on
    // without clamping.
    bool SmoothScrollToBottom(float duration) { return SmoothScrollTo(Data().Count() - 1, duration); }
    void OnPullReleased(float v) {
        if (ListScrollViewHandle* h = handle.get()) h->OnPullReleased(v);
    }
    // Raises the same event that ChangeItemsCount raises after each count change, so listeners
    // must accept it repeatedly.
    void HideGizmo() { hideGizmo.Invoke(); }
    void CancelUserAnimations() override;

    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;
    void OnPointerExit(Engine::PointerEventData& e) override;

    static constexpr const char* kScrollToError = "[LuaChatScrollView][ScrollTo]-> itemIndex >= Data.Count";

protected:
    std::unique_ptr<Engine::BaseItemViewsHolder> CreateViewsHolder(int itemIndex) override;
    void UpdateViewsHolder(Engine::BaseItemViewsHolder* holder) override;
    void OnBeforeRecycleOrDisableViewsHolder(Engine::BaseItemViewsHolder* holder, int newItemIndex) override;
    void RebuildLayoutDueToScrollViewSizeChange() override;
    void OnItemHeightChangedPreTwinPass(Engine::BaseItemViewsHolder* holder) override;
    void OnItemWidthChangedPreTwinPass(Engine::BaseItemViewsHolder* holder) override;
    void OnScrollPositionChanged(double normPos) override;

private:
    std::vector<Model> MakeModels(const std::vector<Engine::Lua::LuaRef>& messages) const;
    void ClearFlag(Engine::BaseItemViewsHolder* holder);
    // Null until Data() first runs, so new code should go through Data() or SharedData() and not
    // read this field directly.
    std::shared_ptr<Engine::ModelList<LuaChatMessageModel>> mData;
};
