/*
 * Checks LuaMultiTemplateList, where each model names the template its row is built from. The Lua
 * item class writes its callbacks to a shared log, and the tests compare that log with the list's
 * holders to see when a holder is created, reused or measured. MakeMulti must run first, since it
 * loads the class, sets two templates and publishes `list`, `log` and `M` to Lua. Rows are 50 px
 * in a 100 px viewport, so two are visible until a test resizes it.
 */
#include <gtest/gtest.h>

#include "HUD/Common/UI/LuaMultiTemplateList.h"
#include "ListsFixture.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Debug.h"

using namespace Engine;

namespace {

// `self.t` is stored at creation, so an 'attached' line reports the template the holder was built
// from, not the one the model asks for. A holder reused for the wrong template would show up
// there.
const char* kFeedItem = R"(---@class FeedItem
FeedItem = {}
function FeedItem:OnViewsHolderCreated(t, p, holder) self.t = t log[#log + 1] = 'created t' .. t end
function FeedItem:OnModelAttached(model, index) log[#log + 1] = 'attached ' .. index .. ' t' .. self.t .. ' ' .. model.ModelData end
function FeedItem:OnMarkForRebuild() log[#log + 1] = 'mark' end
function FeedItem:OnUnmarkForRebuild() log[#log + 1] = 'unmark' end
)";

// Supplies a list with two templates and access to the Lua callback log.
class MultiTemplateTest : public ListsFixture {
protected:
    LuaMultiTemplateList* MakeMulti() {
        Load(kFeedItem);
        auto* list = MakeList<LuaMultiTemplateList>({300, 100}, {300, 50}, "FeedItem");
        // A second template, 50 px too, with the same item script.
        RectTransform* other = NewRect("banner", {300, 50}, content);
        other->gameObject()->SetActive(false);
        other->gameObject()->AddComponent<Tarvik::LuaBehaviour>()->SetLuaCode(Asset("FeedItem.lua.txt", "-- class text"));
        // The position in this vector is the template index: 0 is the default item and 1 is the
        // banner. These are the valid values for a model's index.
        list->mParams.itemTemplates = {itemTemplate, other};
        Lua().SetGlobal("list", list);
        Run("log = {} M = Host.LuaMultiTemplateListLuaModel");
        return list;
    }
    // Reading also empties the log, so each expectation sees what happened since the previous
    // read.
    std::string Log() { return Eval<std::string>("local s = table.concat(log, ', ') log = {} return s"); }
};

TEST_F(MultiTemplateTest, HoldersAreReusedOnlyForTheirTemplate) {
    LuaMultiTemplateList* list = MakeMulti();
    // Models can be made with M(data, templateIndex) or given as plain tables with those fields,
    // and one call may mix both.
    Run("list:CheckInit() list:LuaResetItems({M('a', 0), M('b', 1), M('c', 0), {data = 'd', templateIndex = 0}}, false)");
    // Created before attached; measured (flag set) with the fitter framing.
    EXPECT_EQ(Log(), "created t0, created t1, attached 0 t0 a, attached 1 t1 b, mark, unmark, mark, unmark");
    auto* first = list->GetItemViewsHolder(0);
    // Item 0 (template 0) leaves, item 2 (template 0) comes: the same holder.
    list->ScrollTo(1, 0, 0);
    EXPECT_EQ(list->GetItemViewsHolderIfVisible(2), first);
    EXPECT_EQ(Log(), "attached 2 t0 c, mark, unmark");
    // Item 1 (template 1) leaves, item 3 (template 0) comes: never the template-1 holder.
    list->ScrollTo(2, 0, 0);
    auto* h3 = static_cast<LuaMultiTemplateListViewsHolder*>(list->GetItemViewsHolderIfVisible(3));
    EXPECT_EQ(h3->SuitableModelTemplateIndex, 0);
    EXPECT_EQ(Log(), "created t0, attached 3 t0 d, mark, unmark");
    EXPECT_TRUE(Eval<bool>("return list:GetCSModelByIndex(1).TemplateIndex == 1 and list:GetModelDataByIndex(3) == 'd'"));
}

TEST_F(MultiTemplateTest, ModelsGivenBeforeInitShowAfterANotice) {
    LuaMultiTemplateList* list = MakeMulti();
    LogCapture log;
    // Before CheckInit the calls keep the models but log an error and show nothing, so the list
    // counts three models while the view counts zero items. The notice after CheckInit brings the
    // two into step.
    Run("list:LuaResetItems({M('a', 0), M('b', 1)}, false) list:InsertOne(2, M('c', 0), false)");
    EXPECT_TRUE(log.Contains("not initialised", LogType::Error));
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetItemsCount(), 0);
    Run("list:CheckInit() list:NotifyListChangedExternally(false)");
    EXPECT_EQ(list->GetItemsCount(), 3);
    EXPECT_EQ(list->VisibleItemsCount(), 2);
}

TEST_F(MultiTemplateTest, ABadTemplateIndexRaisesBeforeAnyChange) {
    LuaMultiTemplateList* list = MakeMulti();
    Run("list:CheckInit() list:LuaResetItems({M('a', 0)}, false)");
    // The valid template indexes are 0 and 1. The first call puts a good model ahead of the bad
    // one; the count must stay 1, so the whole batch is checked before any model goes in.
    for (const char* bad : {"list:InsertItemsAtEnd({M('b', 0), M('c', 2)}, false)", "list:InsertOne(0, M('x', -1), false)",
                            "list:LuaResetItems({M('y', 5)}, false)", "list:ResetItemsByReplacingListInstance({M('z', 9)}, false)"}) {
        Run(std::string("ok, err = pcall(function() ") + bad + " end)");
        EXPECT_FALSE(Eval<bool>("return ok")) << bad;
        EXPECT_NE(Eval<std::string>("return err").find("templateIndex"), std::string::npos) << bad;
        EXPECT_EQ(list->Count(), 1);
        EXPECT_EQ(list->GetItemsCount(), 1);
    }
}

TEST_F(MultiTemplateTest, TraceDurationsAndSorting) {
    LuaMultiTemplateList* list = MakeMulti();
    Run("list:CheckInit() list:LuaResetItems({M('a', 0), M('b', 0), M('c', 0), M('d', 1)}, false)");
    {
        LogCapture log;
        // The new viewport size is picked up by the next Tick, so each resize here is followed by
        // one.
        viewport->SetSizeDelta({300, 150});
        list->Tick(0.01f);
        EXPECT_EQ(log.Count(LogType::Error), 0u);  // trace off
    }
    list->mParams.OpenDebugLog = true;
    LogCapture log;
    // At 200 px all four 50 px rows are visible, which the sort below relies on when it looks up
    // holders 0 to 3.
    viewport->SetSizeDelta({300, 200});
    list->Tick(0.01f);
    const std::string tag = "【MTL" + std::to_string(list->GetInstanceID()) + "】:";
    int rebuilds = 0;
    // Adds one for each message that equals the tag plus the text exactly, so a second rebuild for
    // the same resize would be caught.
    for (const auto& m : log.Messages()) rebuilds += m.condition == tag + "RebuildLayoutDueToScrollViewSizeChange";
    EXPECT_EQ(rebuilds, 1);
    EXPECT_TRUE(log.Contains(tag + "UpdateItemSizeOnTwinPass, 3", LogType::Error));  // every item measured again
    EXPECT_TRUE(log.Contains(tag + "OnItemHeightChangedPreTwinPass, 0", LogType::Error));
    // The measuring pass must clear the pending flag on each model, including those it found
    // unchanged.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(list->Data()[static_cast<size_t>(i)]->PendingToChangeSize);

    Run("list:SmoothScrollTo(1, 30, 0, 0)");
    // The requested 30 seconds are cut to 9. In the next call the final `true` argument keeps the
    // full 30.
    EXPECT_FLOAT_EQ(list->SmoothScrollDuration(), 9);
    Run("list:SmoothScrollToEnd(30, 0, 0, nil, nil, true)");
    EXPECT_FLOAT_EQ(list->SmoothScrollDuration(), 30);
    list->CancelUserAnimations();

    // Reverse order among the siblings; a comparator that fails moves nothing.
    Run("list:SortVisibleViewsHolderInHierarchy(function(a, b) return b.ItemIndex - a.ItemIndex end)");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->GetItemViewsHolderIfVisible(i)->root->GetSiblingIndex(), 3 - i);
    Run("ok = pcall(function() list:SortVisibleViewsHolderInHierarchy(function(a, b) error('no') end) end)");
    EXPECT_FALSE(Eval<bool>("return ok"));
    // Item 0 is still last, so the reversed order survived the failed sort.
    EXPECT_EQ(list->GetItemViewsHolderIfVisible(0)->root->GetSiblingIndex(), 3);
    // End scrolls of an empty list are no-ops returning false.
    Run("list:LuaResetItems({}, false) e1 = list:ScrollToEnd(0, 0) e2 = list:SmoothScrollToEnd(1, 0, 0, nil, nil, true)");
    EXPECT_FALSE(Eval<bool>("return e1 or e2"));
}

}  // namespace
