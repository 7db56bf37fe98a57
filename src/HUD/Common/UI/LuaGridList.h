/*
 * Binds the platform's grid adapter to script data. The list owns the parameters and the shared
 * ModelList, creates the cell holders, and forwards the adapter's callbacks to scripts by method
 * name. Two script components are involved: one per cell, found on its views, and one for the
 * whole list, which hears about scrolling.
 */
#pragma once
// The script grid: each cell shows one script value; its views are driven by the script component on the
// cell's child "Views". Cells may change size and are laid out when their group is rebuilt. The cells of
// each group can be mirrored for right-to-left languages.
#include <memory>
#include <vector>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "HUD/Common/UI/CallLuaHandler.h"
#include "HUD/Common/UI/ListItemHandle.h"
#include "platform/core/PersistentEvent.h"
#include "platform/scrollview/GridAdapterBase.h"
#include "platform/scrollview/ModelList.h"

struct LuaGridParams : Engine::GridParams {
    bool reverseCellGroupArrangement = false;
};

// Held by shared pointer, so the list and a script given the model see the same flag.
struct LuaGridModel {
    Engine::Lua::LuaRef ModelData;
    // True means the cell's layout is stale. New models start this way, so their first rebuild
    // measures them.
    bool PendingToChangeSize = true;
};

class LuaCellViewsHolder : public Engine::CellViewsHolder {
public:
    // Filled by CollectViews; empty when there are no views or they carry no script component.
    Engine::Ref<Tarvik::LuaBehaviour> luaBehaviour;

    Engine::RectTransform* GetViews() override;
    void CollectViews() override;
    void MarkForRebuild() override;
    void UnmarkForRebuild() override;
    void OnBeforeDestroy() override { Call("OnBeforeDestroy"); }
    // Public because the grid itself calls hooks on its cells through it.
    template <class... A>
    void Call(std::string_view name, A&&... args) {
        CallLuaHandler::SafeCall(luaBehaviour.get(), name, std::forward<A>(args)...);
    }

    static constexpr const char* kNoViews = "The item needs one child object named \"Views\" to handle its view";
};

class LuaGridList : public Engine::GridAdapterBase {
public:
    using Model = std::shared_ptr<LuaGridModel>;
    LuaGridParams mParams;
    Engine::Ref<ListScrollViewHandle> handle;
    Engine::PersistentEvent<> hideGizmo;
    Engine::Ref<Tarvik::LuaBehaviour> luaBehaviour;

    // Returns the same object as mParams, so the base and the script settings cannot drift apart.
    Engine::GridParams& GridParameters() override { return mParams; }
    Engine::ModelList<LuaGridModel>& Data();
    const std::shared_ptr<Engine::ModelList<LuaGridModel>>& SharedData() {
        // Called for its side effect: it creates the list if needed, so the returned pointer is
        // not null.
        Data();
        return mData;
    }

    void CheckInit() { Init(); }
    static std::vector<Model> MakeModels(const std::vector<Engine::Lua::LuaRef>& values);
    void LuaResetItems(const std::vector<Engine::Lua::LuaRef>& items, bool freezeEndEdge) {
        // Init comes before the list is touched. The existing ModelList is refilled, so pointers
        // from SharedData stay current, unlike with ResetItemsByReplacingListInstance.
        CheckInit();
        Data().ResetItems(MakeModels(items), freezeEndEdge);
    }
    void ResetItemsByReplacingListInstance(const std::vector<Engine::Lua::LuaRef>& items, bool freezeEndEdge);
    void HideGizmo() { hideGizmo.Invoke(); }
    void OnPullReleased(float v) {
        if (ListScrollViewHandle* h = handle.get()) h->OnPullReleased(v);
    }
    // Sets the group's layout reverse flag and moves its alignment to the right (reversed) or left column.
    void ArrangeGroup(Engine::CellGroupViewsHolder* group) const;

    void ChangeItemsCount(Engine::ItemCountChangeMode mode, int count, int index = -1,
                          bool contentPanelEndEdgeStationary = false, bool keepVelocity = false) override;

protected:
    // The static casts to LuaCellViewsHolder in the other overrides rely on this being the type
    // created.
    std::unique_ptr<Engine::CellViewsHolder> CreateCellViewsHolder() override { return std::make_unique<LuaCellViewsHolder>(); }
    void OnCellViewsHolderCreated(Engine::CellViewsHolder* cell, Engine::CellGroupViewsHolder* group) override;
    void UpdateCellViewsHolder(Engine::CellViewsHolder* cell) override;
    void OnBeforeRecycleOrDisableCellViewsHolder(Engine::CellViewsHolder* cell, int newItemIndex) override;
    double ForceRebuildViewsHolder(Engine::CellGroupViewsHolder* group) override;
    void RebuildLayoutDueToScrollViewSizeChange() override;
    void OnItemHeightChangedPreTwinPass(Engine::BaseItemViewsHolder* group) override;
    void OnItemWidthChangedPreTwinPass(Engine::BaseItemViewsHolder* group) override;
    void OnScrollPositionChanged(double normPos) override;

private:
    // Created on first use by Data() and built with this grid as its adapter.
    std::shared_ptr<Engine::ModelList<LuaGridModel>> mData;
};
