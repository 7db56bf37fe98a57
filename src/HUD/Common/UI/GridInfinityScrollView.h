/*
 * Declares a grid adapter with an empty struct as its model, so only the number of cells matters.
 * Callers use CheckInit and the count methods, and the adapter base calls back through the
 * protected overrides to create and fill cells.
 */
#pragma once
// The count-only grid: cells carry no data; the cell root's LuaUpdateViewsHolder fills each cell.
#include <vector>

#include "HUD/Common/UI/LuaUpdateViewsHolder.h"
#include "platform/lua/Lua.h"
#include "platform/scrollview/GridAdapterBase.h"

struct InfinityCellModel {};

class InfinityCellViewsHolder : public Engine::CellViewsHolder {
public:
    // Found on the cell root by CollectViews; null when the root has none.
    Engine::Ref<LuaUpdateViewsHolder> LuaViewsHolder;
    void CollectViews() override;
};

class GridInfinityScrollView : public Engine::GridAdapterBase {
public:
    Engine::GridParams mParams;
    // The count methods resize this before they tell the grid.
    std::vector<InfinityCellModel> Data;
    Engine::Lua::LuaFunction onCreateViewsHolder, onUpdateViewsHolder;

    Engine::GridParams& GridParameters() override { return mParams; }
    void CheckInit() { Init(); }
    void SetCount(int count, bool endEdgeStationary = false, bool keepVelocity = false);
    void Insert(int index, int itemsCount, bool endEdgeStationary = false, bool keepVelocity = false);
    // Also for 0 items: the grid resets.
    void RemoveRange(int index, int itemsCount, bool endEdgeStationary = false, bool keepVelocity = false);

protected:
    std::unique_ptr<Engine::CellViewsHolder> CreateCellViewsHolder() override {
        return std::make_unique<InfinityCellViewsHolder>();
    }
    void OnCellViewsHolderCreated(Engine::CellViewsHolder* cell, Engine::CellGroupViewsHolder* group) override;
    void UpdateCellViewsHolder(Engine::CellViewsHolder* cell) override;
};
