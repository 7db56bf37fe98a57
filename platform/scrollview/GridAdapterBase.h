#pragma once
// A recycling grid: the list's items are cell groups (rows of a vertical grid, columns of a horizontal one),
// each a layout group of `cellsPerGroup` cell holders made from the cell template. Cells past the count
// are hidden. Count changes reset the groups and keep the scroll position.
#include <memory>
#include <vector>

#include "platform/scrollview/ListAdapterBase.h"

namespace Engine {

class HorizontalOrVerticalLayoutGroup;

struct GridParams : BaseParams {
    Ref<RectTransform> cellTemplate;
    int32_t cellsPerGroup = 1;
    float cellSpacing = 0;
};

class CellViewsHolder : public BaseItemViewsHolder {
public:
    // The object the cell's content hangs on (default: its root).
    Ref<RectTransform> views;
    virtual RectTransform* GetViews() { return root.get(); }
    void CollectViews() override {
        BaseItemViewsHolder::CollectViews();
        views = Ref<RectTransform>(GetViews());
    }
};

class CellGroupViewsHolder : public BaseItemViewsHolder {
public:
    std::vector<std::unique_ptr<CellViewsHolder>> cells;
    HorizontalOrVerticalLayoutGroup* Layout() const;
};

class GridAdapterBase : public ListAdapterBase {
public:
    virtual GridParams& GridParameters() = 0;
    BaseParams& Parameters() override { return GridParameters(); }

    int GetCellsCount() const { return mCells; }
    int GetCellGroupsCount() const { return GetItemsCount(); }
    int CellsPerGroup() const;
    CellViewsHolder* GetCellViewsHolderIfVisible(int cellIndex) const;
    // Counts are of cells; the groups follow by a reset that keeps the scroll position.
    void ChangeItemsCount(ItemCountChangeMode mode, int count, int index = -1, bool contentPanelEndEdgeStationary = false,
                          bool keepVelocity = false) override;
    bool ScrollToGroup(int group, float offset = 0, float pivot = 0) { return ListAdapterBase::ScrollTo(group, offset, pivot); }
    bool SmoothScrollToGroup(int group, float duration, float offset = 0, float pivot = 0,
                             std::function<bool(float)> onProgress = {}, std::function<void()> onDone = {},
                             bool overrideCurrent = false) {
        return ListAdapterBase::SmoothScrollTo(group, duration, offset, pivot, std::move(onProgress), std::move(onDone),
                                               overrideCurrent);
    }
    double DefaultItemSize() const override;

protected:
    virtual std::unique_ptr<CellViewsHolder> CreateCellViewsHolder() { return std::make_unique<CellViewsHolder>(); }
    virtual void OnCellViewsHolderCreated(CellViewsHolder*, CellGroupViewsHolder*) {}
    virtual void UpdateCellViewsHolder(CellViewsHolder* cell) = 0;
    virtual void OnBeforeRecycleOrDisableCellViewsHolder(CellViewsHolder*, int /*newItemIndex*/) {}
    // The group's size in the measuring pass: lays it out and takes its largest cell.
    virtual double ForceRebuildViewsHolder(CellGroupViewsHolder* group);

    std::unique_ptr<BaseItemViewsHolder> CreateViewsHolder(int groupIndex) override;
    void UpdateViewsHolder(BaseItemViewsHolder* group) override;
    void OnBeforeRecycleOrDisableViewsHolder(BaseItemViewsHolder* group, int newGroupIndex) override;
    void OnBeforeDestroyViewsHolder(BaseItemViewsHolder* group, bool isActive) override;
    double UpdateItemSizeOnTwinPass(BaseItemViewsHolder* group) override;

private:
    int mCells = 0;
};

}  // namespace Engine
