/*
 * Checks grids that lay out cells in groups: how items fill the rows, how alignment and
 * right-to-left text change them, and how the count-only grid rebinds. MakeGrid prepares an
 * inactive cell template whose "Views" child holds the GridCell script, and its callbacks write to
 * a Lua log. Ten items in rows of four make three groups, two of which fit in the 100 px viewport;
 * the first tests build on these numbers. The count-only grid has no item values and reaches the
 * script through a forwarder component on the cell.
 */
#include <gtest/gtest.h>

#include "BaseFrame/Localization/Language.h"
#include "HUD/Common/UI/GridInfinityScrollView.h"
#include "HUD/Common/UI/LocalizeScrollList.h"
#include "HUD/Common/UI/LuaGridList.h"
#include "HUD/Common/UI/InfinityScrollView.h"
#include "ListsFixture.h"
#include "platform/ui/LayoutGroup.h"

using namespace Engine;

namespace {

// Each entry names its callback, and 'attached' adds the cell index and the model's data, so
// 'attached 9 v9' proves that cell 9 received its own item.
const char* kGridCell = R"(---@class GridCell
GridCell = {}
function GridCell:OnCellViewsHolderCreated(p, cell) log[#log + 1] = 'created' end
function GridCell:OnModelAttached(model, index) log[#log + 1] = 'attached ' .. index .. ' ' .. tostring(model.ModelData) end
function GridCell:OnMarkForRebuild() log[#log + 1] = 'mark' end
function GridCell:OnUnmarkForRebuild() log[#log + 1] = 'unmark' end
function GridCell:OnBeforeRecycleOrDisableCellViewsHolder(i) log[#log + 1] = 'recycle ' .. i end
)";

class GridTest : public ListsFixture {
protected:
    // 300 x 100 viewport, rows of 4 cells of 50 x 50; the script sits on the cell's "Views" child.
    template <class Grid>
    Grid* MakeGrid(bool withViews = true) {
        Load(kGridCell);
        Grid* grid = MakeList<Grid>({300, 100}, {300, 50}, "");
        RectTransform* cell = NewRect("cell", {50, 50}, content);
        cell->gameObject()->SetActive(false);
        // With withViews false the child exists under another name, so the lookup by name finds
        // nothing.
        RectTransform* views = NewRect(withViews ? "Views" : "Other", {50, 50}, cell);
        views->gameObject()->AddComponent<Tarvik::LuaBehaviour>()->SetLuaCode(Asset("GridCell.lua.txt", "-- class text"));
        grid->GridParameters().cellTemplate = cell;
        grid->GridParameters().cellsPerGroup = 4;
        Lua().SetGlobal("grid", grid);
        // items[1] is 'v0', so an item's text carries the zero-based cell index.
        Run("log = {} items = {} for i = 1, 10 do items[i] = 'v' .. (i - 1) end");
        return grid;
    }
    std::string Log() { return Eval<std::string>("local s = table.concat(log, ', ') log = {} return s"); }
};

TEST_F(GridTest, CellsFillGroupsAndTheLastGroupHidesTheRest) {
    LuaGridList* grid = MakeGrid<LuaGridList>();
    Run("grid:LuaResetItems(items, false)");
    // Ten cells in groups of four fill two groups and start a third: 4 + 4 + 2.
    EXPECT_EQ(grid->GetCellGroupsCount(), 3);
    EXPECT_EQ(grid->VisibleItemsCount(), 2);  // 100 px of 50 px rows
    // Only groups 0 and 1 are in view so far, so group 2 has no holder to examine until the grid
    // scrolls to it.
    Run("grid:ScrollToLastGroup(0, 0)");
    auto* last = static_cast<CellGroupViewsHolder*>(grid->GetItemViewsHolderIfVisible(2));
    ASSERT_NE(last, nullptr);
    std::vector<int> indexes;
    // A group keeps all four of its cells and switches off those without an item, recorded here as
    // -1; only 8 and 9 remain in the last group.
    for (auto& c : last->cells) indexes.push_back(c->views->gameObject()->activeSelf() ? c->ItemIndex : -1);
    EXPECT_EQ(indexes, (std::vector<int>{8, 9, -1, -1}));
    EXPECT_NE(Log().find("attached 9 v9"), std::string::npos);
    // A flagged cell is marked, laid out, cleared and unmarked when its group is rebuilt.
    EXPECT_FALSE(grid->Data()[9]->PendingToChangeSize);
    Run("grid:GetGridModelByIndex(9).PendingToChangeSize = true grid:ChangeItemsCount(1, 1, 10)");
    const std::string log = Log();
    // The two entries must be neighbours, which shows that no other callback runs between marking
    // and unmarking the cell.
    EXPECT_NE(log.find("mark, unmark"), std::string::npos) << log;
    EXPECT_FALSE(grid->Data()[9]->PendingToChangeSize);
    // Empty: the last-group scrolls are no-ops.
    Run("grid:LuaResetItems({}, false) r1 = grid:ScrollToLastGroup(0, 0) r2 = grid:SmoothScrollToLastGroup(1, 0, 0, nil, nil, true)");
    EXPECT_FALSE(Eval<bool>("return r1 or r2"));
}

TEST_F(GridTest, AlignmentFollowsTheReverseFlag) {
    LuaGridList* grid = MakeGrid<LuaGridList>();
    Run("grid:LuaResetItems(items, false)");
    auto* group = static_cast<CellGroupViewsHolder*>(grid->GetItemViewsHolder(0));
    auto* layout = group->Layout();
    ASSERT_NE(layout, nullptr);
    for (int a = 0; a < 9; ++a)
        for (bool reversed : {false, true}) {
            // ArrangeGroup overwrites the alignment, so it is set anew for each of the two
            // directions.
            layout->SetChildAlignment(static_cast<TextAnchor>(a));
            grid->mParams.reverseCellGroupArrangement = reversed;
            grid->ArrangeGroup(group);
            // Anchors are numbered in rows of three, left to right. a / 3 * 3 keeps the row and
            // the addition picks its left or right end: 4 (middle centre) becomes 3, or 5 when
            // reversed.
            EXPECT_EQ(static_cast<int>(layout->childAlignment()), a / 3 * 3 + (reversed ? 2 : 0)) << a << reversed;
            EXPECT_EQ(layout->reverseArrangement(), reversed);
        }
}

TEST_F(GridTest, ACellWithoutViewsRaises) {
    MakeGrid<LuaGridList>(false);
    // The missing child is noticed when the reset makes the first cells, and it reaches the script
    // as a Lua error that pcall can catch.
    Run("ok, err = pcall(function() grid:LuaResetItems(items, false) end)");
    EXPECT_FALSE(Eval<bool>("return ok"));
    EXPECT_NE(Eval<std::string>("return tostring(err)").find("named \"Views\""), std::string::npos);
}

TEST_F(GridTest, RightToLeftReversesAListButOnlyAGridsCells) {
    LuaGridList* grid = MakeGrid<LuaGridList>();
    auto* local = grid->gameObject()->AddComponent<LocalizeScrollList>();
    local->ControlGravity = true;
    Run("grid:LuaResetItems(items, false)");
    // The entries of the first binding are thrown away, so the check after Refresh sees only what
    // Refresh caused.
    Log();
    Tarvik::Language rtl;
    rtl.IsRtl = true;
    local->Refresh(rtl);
    // In a grid the order of the groups stays as it was; only the cells within each group are
    // mirrored.
    EXPECT_FALSE(grid->mParams.reverse);
    EXPECT_TRUE(grid->mParams.reverseCellGroupArrangement);
    EXPECT_EQ(grid->mParams.gravity, ContentGravity::End);
    EXPECT_NE(Log().find("attached 0 v0"), std::string::npos);  // re-bound at once
    auto* layout = static_cast<CellGroupViewsHolder*>(grid->GetItemViewsHolder(0))->Layout();
    EXPECT_TRUE(layout->reverseArrangement());
    EXPECT_EQ(layout->childAlignment(), TextAnchor::UpperRight);

    auto* list = Engine::GameObject::Create("list")->AddComponent<InfinityScrollView>();
    auto* other = list->gameObject()->AddComponent<LocalizeScrollList>();
    other->Refresh(rtl);
    EXPECT_TRUE(list->mParams.reverse);
    EXPECT_EQ(list->mParams.gravity, ContentGravity::None);  // gravity only when asked
    // A default Language is not right-to-left, so this refresh undoes the reversal and, with
    // ControlGravity now on, sets the gravity to Start.
    Tarvik::Language ltr;
    other->ControlGravity = true;
    other->Refresh(ltr);
    EXPECT_FALSE(list->mParams.reverse);
    EXPECT_EQ(list->mParams.gravity, ContentGravity::Start);
}

TEST_F(GridTest, CountOnlyGridResetsOnEveryChange) {
    auto* grid = MakeGrid<GridInfinityScrollView>();
    // The forwarder sits on the template, so the cells made from it have it too, and its Actor is
    // the script on the "Views" child.
    auto* forwarder = grid->GridParameters().cellTemplate->gameObject()->AddComponent<LuaUpdateViewsHolder>();
    forwarder->Actor = grid->GridParameters().cellTemplate->Find("Views")->gameObject()->GetComponent<Tarvik::LuaBehaviour>();
    Run(R"(
      function GridCell:OnUpdateViewsHolder(cell) log[#log + 1] = 'update ' .. cell.ItemIndex end
      made = 0
      grid.onCreateViewsHolder = function(cell) made = made + 1 end
      grid:CheckInit() grid:SetCount(6)
    )");
    // Groups are created whole, so six cells cost eight holders, but only the six in use are
    // updated below.
    EXPECT_EQ(Eval<int>("return made"), 8);  // two groups of four
    EXPECT_EQ(Log(), "update 0, update 1, update 2, update 3, update 4, update 5");
    Run("grid:RemoveRange(0, 0)");
    EXPECT_EQ(Log(), "update 0, update 1, update 2, update 3, update 4, update 5");  // a reset, also for nothing
    // Position 6 is the end of the six cells, which is still a valid place to insert.
    Run("grid:Insert(6, 3)");
    EXPECT_EQ(grid->GetCellsCount(), 9);
    EXPECT_EQ(grid->Data.size(), 9u);
    // Cells 8 and 9 would be removed but the last index is 8, so the call raises and the count
    // stays at 9.
    Run("ok = pcall(function() grid:RemoveRange(8, 2) end)");
    EXPECT_FALSE(Eval<bool>("return ok"));
    EXPECT_EQ(grid->GetCellsCount(), 9);
}

}  // namespace
