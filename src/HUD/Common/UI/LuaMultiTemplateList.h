/*
 * Connects the platform's list adapter to script data with several item templates. Scripts hand in
 * records, the list turns them into models, and holders carry each model to the script on the
 * item's root. The template index travels from record to model to holder, and reuse depends on the
 * last two matching. Models, once made, are shared between the list and whoever asks for them.
 */
#pragma once
// The multi-template script list: each model names the item template it needs; holders are reused only
// for items of their own template. Each item's views are driven by the script component on its root.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "HUD/Common/UI/CallLuaHandler.h"
#include "platform/lua/Lua.h"
#include "platform/scrollview/ListAdapterBase.h"
#include "platform/scrollview/ModelList.h"
#include "platform/ui/ContentSizeFitter.h"

struct LuaMultiTemplateListParams : Engine::BaseParams {
    // Template indexes in records and models are positions in this list, so reordering it while
    // models exist changes what they point to.
    std::vector<Engine::Ref<Engine::RectTransform>> itemTemplates;
    bool OpenDebugLog = false;
};

// What scripts hand in: a value and the index of the template that shows it.
struct LuaMultiTemplateListLuaModel {
    LuaMultiTemplateListLuaModel() = default;
    // Takes the value by copy and moves it in, so a caller passing a temporary pays no extra copy.
    LuaMultiTemplateListLuaModel(Engine::Lua::LuaRef d, int t) : data(std::move(d)), templateIndex(t) {}
    Engine::Lua::LuaRef data;
    int templateIndex = 0;
};

// The list's own form of a record, made only through MakeModels, which is where the template index
// is checked.
struct LuaMultiTemplateListModel {
    Engine::Lua::LuaRef ModelData;
    int TemplateIndex = 0;
    // Starts true so that a new item is measured once; SizeReported clears it.
    bool PendingToChangeSize = true;
};

class LuaMultiTemplateList;

class LuaMultiTemplateListViewsHolder : public Engine::BaseItemViewsHolder {
public:
    // Set when the holder is created. The starting -1 matches no checked model, so a holder
    // without a template is not reused.
    int SuitableModelTemplateIndex = -1;
    Engine::Ref<Tarvik::LuaBehaviour> luaBehaviour;
    // Optional: an item without a fitter works too. CollectViews turns it off, and it is on only
    // between marking and unmarking.
    Engine::Ref<Engine::ContentSizeFitter> CSF;

    // The script instance behind the item, or empty when there is none; callers must test it.
    std::optional<Engine::Lua::LuaTable> Table() const;
    void CollectViews() override;
    void MarkForRebuild() override;
    void UnmarkForRebuild() override;
    void OnBeforeDestroy() override { Call("OnBeforeDestroy"); }

    // The script receives the template index, the list's parameters and the holder itself. The
    // last two are raw pointers owned elsewhere, so scripts must not keep them beyond the list's
    // or the holder's life.
    void OnViewsHolderCreated(int templateIndex, Engine::BaseParams* p) { Call("OnViewsHolderCreated", templateIndex, p, this); }
    void OnModelAttached(const std::shared_ptr<LuaMultiTemplateListModel>& model, int itemIndex) {
        Call("OnModelAttached", model, itemIndex);
    }
    void OnItemIndexChangedDueInsertOrRemove(int oldIndex, bool wasInsert, int removeOrInsertIndex) {
        Call("OnItemIndexChangedDueInsertOrRemove", oldIndex, wasInsert, removeOrInsertIndex);
    }
    void OnBeforeRecycleOrDisableCellViewsHolder(int newItemIndex) {
        Call("OnBeforeRecycleOrDisableCellViewsHolder", newItemIndex);
    }
    void OnItemHeightChangedPreTwinPass() { Call("OnItemHeightChangedPreTwinPass"); }
    void OnItemWidthChangedPreTwinPass() { Call("OnItemWidthChangedPreTwinPass"); }
    void OnUpdateItemSizeOnTwinPass() { Call("OnUpdateItemSizeOnTwinPass"); }

private:
    // Private, unlike in the grid's cell holder: the list goes through the named hooks above,
    // which fix the arguments each script method gets.
    template <class... A>
    void Call(std::string_view name, A&&... args) {
        CallLuaHandler::SafeCall(luaBehaviour.get(), name, std::forward<A>(args)...);
    }
};

class LuaMultiTemplateList : public Engine::ListAdapterBase {
public:
    using Model = std::shared_ptr<LuaMultiTemplateListModel>;
    using Records = std::vector<LuaMultiTemplateListLuaModel>;
    using Comparison = std::function<int(LuaMultiTemplateListViewsHolder*, LuaMultiTemplateListViewsHolder*)>;

    LuaMultiTemplateListParams mParams;
    Engine::Ref<Tarvik::LuaBehaviour> luaBehaviour;

    Engine::BaseParams& Parameters() override { return mParams; }
    Engine::ModelList<LuaMultiTemplateListModel>& Data();
    // Gives out the list pointer itself, created if needed. After
    // ResetItemsByReplacingListInstance, a copy taken earlier refers to the old list.
    const std::shared_ptr<Engine::ModelList<LuaMultiTemplateListModel>>& SharedData() {
        Data();
        return mData;
    }

    void CheckInit() { Init(); }
    // Keeps the current ModelList and changes its contents, so copies from SharedData stay valid.
    // A bad template index throws before the contents are touched.
    void LuaResetItems(const Records& items, bool freezeEndEdge) { Data().ResetItems(MakeModels(items), freezeEndEdge); }
    void ResetItemsByReplacingListInstance(const Records& models, bool freezeEndEdge);
    // Wraps the record in a batch of one, so it passes the same template check as InsertItems.
    void InsertOne(int index, const LuaMultiTemplateListLuaModel& m, bool freezeEndEdge) {
        Data().InsertItems(index, MakeModels({m}), freezeEndEdge);
    }
    void InsertItems(int index, const Records& items, bool freezeEndEdge) {
        Data().InsertItems(index, MakeModels(items), freezeEndEdge);
    }
    int Count() { return Data().Count(); }
    // Hands out the shared model, not a copy: changes to it affect the item the list shows.
    Model GetCSModelByIndex(int index) { return Data().At(index); }
    Engine::Lua::LuaRef GetModelDataByIndex(int index) { return Data().At(index)->ModelData; }
    std::optional<Engine::Lua::LuaTable> GetItemLua(int visibleIndex) const;
    // Equality counts as filled: content of 500 in a viewport of 500 gives true, 499 gives false.
    bool IsDataEnoughToFillScreen() const { return GetContentSize() >= GetViewportSize(); }
    // Orders the visible items' roots among their siblings by `comparison` (a script comparator may be
    // inconsistent; on an error nothing moves and the error goes on).
    void SortVisibleViewsHolderInHierarchy(const Comparison& comparison);

    void ChangeItemsCount(Engine::ItemCountChangeMode mode, int itemsCount, int index = -1,
                          bool contentPanelEndEdgeStationary = false, bool keepVelocity = false) override;
    bool ScrollTo(int itemIndex, float offset = 0.5f, float pivot = 0.5f) override;
    bool SmoothScrollTo(int itemIndex, float duration);
    bool SmoothScrollTo(int itemIndex, float duration, float offset, float pivot);

    // "【tag+id】:text" at error level, when OpenDebugLog is set.
    void Trace(const std::string& text) const;
    double DefaultItemSize() const override;

protected:
    std::unique_ptr<Engine::BaseItemViewsHolder> CreateViewsHolder(int itemIndex) override;
    void UpdateViewsHolder(Engine::BaseItemViewsHolder* holder) override;
    bool IsRecyclable(Engine::BaseItemViewsHolder* holder, int indexOfItemThatWillBecomeVisible) override;
    void OnBeforeRecycleOrDisableViewsHolder(Engine::BaseItemViewsHolder* holder, int newItemIndex) override;
    void OnBeforeDestroyViewsHolder(Engine::BaseItemViewsHolder* holder, bool isActive) override;
    void RebuildLayoutDueToScrollViewSizeChange() override;
    double UpdateItemSizeOnTwinPass(Engine::BaseItemViewsHolder* holder) override;
    void OnItemHeightChangedPreTwinPass(Engine::BaseItemViewsHolder* holder) override;
    void OnItemWidthChangedPreTwinPass(Engine::BaseItemViewsHolder* holder) override;
    void OnScrollPositionChanged(double normPos) override;
    void OnItemsRefreshed(int prevCount, int newCount) override;

private:
    std::vector<Model> MakeModels(const Records& records) const;
    // Common end of the two size callbacks; `height` picks the script hook and the trace text.
    void SizeReported(Engine::BaseItemViewsHolder* holder, bool height);
    std::shared_ptr<Engine::ModelList<LuaMultiTemplateListModel>> mData;
};
