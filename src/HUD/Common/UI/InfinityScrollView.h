#pragma once
// Count-only recycling lists: items carry no data, an item script fills each holder through the
// LuaUpdateViewsHolder on the item root. Items are measured again when their flag says so.
#include <vector>

#include "HUD/Common/UI/LuaUpdateViewsHolder.h"
#include "platform/lua/Lua.h"
#include "platform/scrollview/ListAdapterBase.h"
#include "platform/ui/ContentSizeFitter.h"

struct InfinityModel {
    bool HasPendingVisualSizeChange = true;
};

struct InfinityParams : Engine::BaseParams {};

class InfinityItemViewHolder : public Engine::BaseItemViewsHolder {
public:
    Engine::Ref<LuaUpdateViewsHolder> LuaViewsHolder;
    Engine::Ref<Engine::ContentSizeFitter> ContentSizeFitter;

    void CollectViews() override;
    void MarkForRebuild() override;
    void UnmarkForRebuild() override;
    bool RootHasFitter() const override { return ContentSizeFitter.get() != nullptr; }  // the root's, from CollectViews
};

class InfinityScrollView : public Engine::ListAdapterBase {
public:
    InfinityParams mParams;
    std::vector<InfinityModel> mData;
    Engine::Lua::LuaFunction onCreateViewsHolder, onUpdateViewsHolder;

    Engine::BaseParams& Parameters() override { return mParams; }

    void CheckInit() { Init(); }
    void SetCount(int itemsCount, bool contentPanelEndEdgeStationary = false, bool keepVelocity = false);
    void Insert(int index, int itemsCount, bool contentPanelEndEdgeStationary = false, bool keepVelocity = false);
    void RemoveRange(int index, int itemsCount, bool contentPanelEndEdgeStationary = false, bool keepVelocity = false);
    void MarkItemSizeChange(int index);
    // Keeps mData in step with the count: a reset resizes (every model flagged), inserts add flagged models.
    void ChangeItemsCount(Engine::ItemCountChangeMode mode, int itemsCount, int index = -1,
                          bool contentPanelEndEdgeStationary = false, bool keepVelocity = false) override;

protected:
    std::unique_ptr<Engine::BaseItemViewsHolder> CreateViewsHolder(int itemIndex) override;
    void UpdateViewsHolder(Engine::BaseItemViewsHolder* holder) override;
    void RebuildLayoutDueToScrollViewSizeChange() override;
    void OnItemHeightChangedPreTwinPass(Engine::BaseItemViewsHolder* holder) override;
    void OnItemWidthChangedPreTwinPass(Engine::BaseItemViewsHolder* holder) override;
};
