/*
 * Exercises InfinityScrollView through the Lua interface that scripts use and checks the result
 * from both sides: counters kept by a Lua row class, and the list's own holders, offsets and model
 * flags. MakeInfinity loads the row class, builds a viewport, content panel and item template
 * through the fixture, and publishes the list to Lua as the global `list`. A test then calls
 * CheckInit and SetCount from Lua, performs an action and compares counts. Most cases use a 1000
 * px viewport with 50 px rows, so 20 rows are visible.
 */
#include <gtest/gtest.h>

#include <set>

#include "HUD/Common/UI/InfinityScrollView.h"
#include "ListsFixture.h"
#include "platform/core/Debug.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"

using namespace Engine;

namespace {

// The counters are globals, so C++ can read them with Eval. `binds` and `bound` are updated before
// the failAt check, so a bind that raises is still counted. `text` is an optional hook with which
// a test fills the row.
const char* kRow = R"(---@class Row
Row = {}
function Row:OnCreateViewsHolder(holder) created = created + 1 self.made = holder.ItemIndex end
function Row:OnUpdateViewsHolder(holder)
  binds = binds + 1
  bound[#bound + 1] = holder.ItemIndex
  if failAt == holder.ItemIndex then error("row " .. holder.ItemIndex .. " failed") end
  if text then text(self, holder) end
end
)";

// Builds the list and reads the per-item flags that the tests compare as sets of indexes.
class InfinityTest : public ListsFixture {
protected:
    InfinityScrollView* MakeInfinity(Vector2 view = {300, 1000}, Vector2 item = {300, 50}) {
        Load(kRow);
        InfinityScrollView* list = MakeList<InfinityScrollView>(view, item, "Row");
        auto* forwarder = itemTemplate->gameObject()->AddComponent<LuaUpdateViewsHolder>();
        forwarder->Actor = itemScript;
        Lua().SetGlobal("list", list);
        // Runs on each call, so a test that builds several lists starts each one from zero. It
        // also clears failAt and text, so a test must set those after MakeInfinity.
        Run("created = 0 binds = 0 bound = {} failAt = nil text = nil");
        return list;
    }
    std::set<int> Flagged(InfinityScrollView* list) {
        std::set<int> s;
        for (size_t i = 0; i < list->mData.size(); ++i)
            if (list->mData[i].HasPendingVisualSizeChange) s.insert(static_cast<int>(i));
        return s;
    }
    // Both ends are included: Span(20, 29) holds ten indexes, and a first above last gives an
    // empty set.
    static std::set<int> Span(int first, int last) {
        std::set<int> s;
        for (int i = first; i <= last; ++i) s.insert(i);
        return s;
    }
};

// With 50 px rows the last item starts at 49,999,950 and the scroll offset is 49,999,000. A float
// cannot hold every whole number above 16,777,216, so the positions are compared as doubles.
TEST_F(InfinityTest, AMillionItemsFromLua) {
    InfinityScrollView* list = MakeInfinity();
    Run("list:CheckInit() list:SetCount(1000000) list:ScrollTo(999999)");
    EXPECT_EQ(list->GetItemsCount(), 1000000);
    EXPECT_EQ(list->mData.size(), 1000000u);
    EXPECT_EQ(list->VisibleItemsCount(), 20);
    // The last item sits at the viewport's end.
    BaseItemViewsHolder* last = list->GetItemViewsHolder(19);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->ItemIndex, 999999);
    EXPECT_DOUBLE_EQ(list->GetItemOffset(999999) + 50 - list->GetScrollOffset(), 1000);
    // The first 20 bound on the reset, then the 20 of the end: each holder recycled, none made.
    EXPECT_EQ(Eval<int>("return binds"), 40);
    EXPECT_EQ(list->BindsCount(), 40);
    EXPECT_EQ(Eval<int>("return created"), 20);
    // Holders ever created stay bounded by the visible rows plus the recycle bin, however many
    // items the list has.
    EXPECT_LE(list->CreatedHoldersCount(), list->VisibleItemsCount() + list->Parameters().recycleBinCapacity);
}

// An item's flag stays set until the item is bound and measured. After SetCount(30) items 0 to 19
// are visible and cleared, which leaves 20 to 29 flagged. Each case starts from that state and
// checks how its action moves, sets or clears flags and how many rows it binds.
TEST_F(InfinityTest, FlagsSayWhichItemsAreMeasuredAgain) {
    struct Case {
        const char* action;
        std::set<int> flagged;
        int binds;
    };
    // Insert(5, 2) shifts the flagged 20 to 29 to 22 to 31; the new items 5 and 6 are visible, so
    // they are bound and cleared. RemoveRange(0, 5) shifts them to 15 to 24, and 15 to 19 come
    // into view, which costs five binds and leaves 20 to 24.
    std::set<int> insert = Span(22, 31), remove = Span(20, 24);
    const Case cases[] = {
        {"list:MarkItemSizeChange(3)", [] { auto s = Span(20, 29); s.insert(3); return s; }(), 0},
        {"list:Insert(5, 2)", insert, 2},
        {"list:RemoveRange(0, 5)", remove, 5},
        {"list:RemoveRange(0, 0)", Span(20, 29), 0},
        {"list:ChangeItemsCount(0, 30)", Span(20, 29), 20},
        {"list:ChangeItemsCount(1, 2, 0)", Span(22, 31), 2},   // the models follow the count
        {"list:ChangeItemsCount(2, 3, 27)", Span(20, 26), 0},
        {"list:SetCount(0) list:SetCount(30)", Span(20, 29), 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        InfinityScrollView* list = MakeInfinity();
        // Zeroing binds after SetCount leaves out the 20 binds of the initial fill, so the figure
        // checked below belongs to the action alone.
        Run("list:CheckInit() list:SetCount(30) binds = 0");
        EXPECT_EQ(Flagged(list), Span(20, 29));
        Run(c.action);
        EXPECT_EQ(Flagged(list), c.flagged);
        EXPECT_EQ(Eval<int>("return binds"), c.binds);
        EXPECT_EQ(list->mData.size(), static_cast<size_t>(list->GetItemsCount()));
        // The content panel and the template are children of the viewport, so this removes the
        // whole list before the next case builds its own.
        Object::DestroyImmediate(viewport->gameObject());
    }
}

TEST_F(InfinityTest, BadIndexesRaiseBeforeAnythingChanges) {
    InfinityScrollView* list = MakeInfinity();
    Run("list:CheckInit() list:SetCount(10) binds = 0");
    // The list holds ten items, indexes 0 to 9. RemoveRange(8, 3) starts inside but would end at
    // 11, and MarkItemSizeChange(10) is one past the last item.
    for (const char* bad : {"list:Insert(11, 1)", "list:Insert(-1, 1)", "list:RemoveRange(8, 3)", "list:RemoveRange(-1, 1)",
                            "list:MarkItemSizeChange(10)", "list:MarkItemSizeChange(-1)", "list:SetCount(-1)",
                            "list:ChangeItemsCount(2, 1, 10)"}) {
        Run(std::string("ok, err = pcall(function() ") + bad + " end)");
        EXPECT_FALSE(Eval<bool>("return ok")) << bad;
        EXPECT_NE(Eval<std::string>("return tostring(err)").find("out of range"), std::string::npos)
            << bad << ": " << Eval<std::string>("return tostring(err)");
        EXPECT_EQ(list->GetItemsCount(), 10);
        EXPECT_EQ(list->mData.size(), 10u);
    }
    // A rejected call must not rebind a row either, so the counter is still zero after all eight.
    EXPECT_EQ(Eval<int>("return binds"), 0);
}

TEST_F(InfinityTest, DelegatesRunAfterTheItemScript) {
    InfinityScrollView* list = MakeInfinity();
    Run(R"(
      order = {}
      list.onCreateViewsHolder = function(h) order[#order + 1] = 'list create ' .. h.ItemIndex .. ' ' .. created end
      list.onUpdateViewsHolder = function(h) order[#order + 1] = 'list bind ' .. h.ItemIndex .. ' ' .. binds end
      list:CheckInit() list:SetCount(1)
      holder = list:GetItemViewsHolder(0)
    )");
    // The numbers are the row's counters at the moment of each delegate. On creation `created` is
    // already 1, so the row script ran first. On binding `binds` is still 0, so the list's
    // delegate ran before the row's own update, which then raises it to 1.
    EXPECT_EQ(Eval<std::string>("return table.concat(order, ', ')"), "list create 0 1, list bind 0 0");
    EXPECT_EQ(Eval<int>("return binds"), 1);
    EXPECT_TRUE(Eval<bool>("return holder.LuaViewsHolder.Table.made == 0"));
    // Scripts hold holders weakly: a destroyed holder reads null.
    list->Parameters().recycleBinCapacity = 0;
    Run("list:SetCount(0)");
    EXPECT_TRUE(Eval<bool>("return Host.IsNull(holder)"));
}

TEST_F(InfinityTest, ScriptErrorsInFrameCallbacksAreLoggedAndTheListStaysConsistent) {
    InfinityScrollView* list = MakeInfinity();
    Run("list:CheckInit() list:SetCount(100)");
    // The script's own call gets the error, after the list is consistent.
    Run("failAt = 21 ok, err = pcall(function() list:ScrollTo(2, 0, 0) end)");
    EXPECT_FALSE(Eval<bool>("return ok"));
    EXPECT_NE(Eval<std::string>("return err").find("row 21 failed"), std::string::npos);
    EXPECT_EQ(list->GetItemViewsHolder(0)->ItemIndex, 2);
    EXPECT_EQ(list->GetItemViewsHolder(19)->ItemIndex, 21);
    // From the frame: logged with its traceback; the glide still ends on its target.
    LogCapture log;
    // Row 40 is first bound during the glide, where no script call is on the stack to receive the
    // error. Forty frames at 60 per second last about 0.67 s, longer than the 0.5 s glide, which
    // ends at 30 * 50 = 1500.
    Run("failAt = 40 list:SmoothScrollTo(30, 0.5)");
    RunFrames(40, 1 / 60.0);
    EXPECT_TRUE(log.Contains("row 40 failed", LogType::Error)) << log.Dump();
    EXPECT_TRUE(log.Contains("stack traceback", LogType::Error));
    EXPECT_DOUBLE_EQ(list->GetScrollOffset(), 1500);
    EXPECT_EQ(list->GetItemViewsHolder(0)->ItemIndex, 30);
}

TEST_F(InfinityTest, TextItemsAreMeasuredWhileTheFitterIsOn) {
    InfinityScrollView* list = MakeInfinity({300, 1000}, {300, 40});
    // The item root: a vertical group with 10 px padding above and below its text, fitted to its preferred height.
    auto* group = itemTemplate->gameObject()->AddComponent<VerticalLayoutGroup>();
    group->SetPadding({0, 0, 10, 10});
    group->SetChildControlHeight(true);
    group->SetChildControlWidth(true);
    auto* fitter = itemTemplate->gameObject()->AddComponent<ContentSizeFitter>();
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    RectTransform* label = NewRect("label", {300, 20}, itemTemplate);
    auto* text = label->gameObject()->AddComponent<Text>();
    text->SetFontSize(20);
    text->SetText("x");
    // The height of a single line is taken from the text itself, so the expected sizes do not
    // depend on font metrics. A one-line row is this plus 20 px of padding, not the template's 40
    // px.
    const float oneLine = text->preferredHeight();
    ASSERT_GT(oneLine, 0);
    // Item 1 gets 60 words, which wrap over several lines; the other rows show 'x'. The hook also
    // records whether the fitter is enabled at the time of each bind.
    Run(R"(
      fitterOn = {}
      long = string.rep('word ', 60)
      texts = {}
      text = function(self, holder)
        local root = holder.root
        local label = root:GetChild(0):GetComponent('Engine.UI.Text')
        label.text = texts[holder.ItemIndex] or 'x'
        fitterOn[#fitterOn + 1] = holder.ContentSizeFitter.enabled
      end
      texts[1] = long
    )");
    Run("list:CheckInit() list:SetCount(5)");
    EXPECT_DOUBLE_EQ(list->GetItemSize(0), oneLine + 20);
    const double longSize = list->GetItemSize(1);
    // At least three lines plus padding, with 1 px of slack for rounding.
    EXPECT_GT(longSize, 3 * oneLine + 20 - 1);
    // Measured once, with the fitter on only inside the pass.
    auto* root1 = list->GetItemViewsHolder(1)->root.get();
    EXPECT_FLOAT_EQ(root1->rect().height, static_cast<float>(longSize));
    EXPECT_FALSE(Eval<bool>("return fitterOn[1]"));
    for (int i = 0; i < list->VisibleItemsCount(); ++i)
        EXPECT_FALSE(list->GetItemViewsHolder(i)->root->gameObject()->GetComponent<ContentSizeFitter>()->enabled());
    // The offset of item 2 adds up the measured sizes of items 0 and 1, so a wrong size above
    // would shift the rows below it.
    EXPECT_DOUBLE_EQ(list->GetItemOffset(2), oneLine + 20 + longSize);

    // Set to one line it shrinks at its next bind.
    Run("texts[1] = 'short' list:MarkItemSizeChange(1) list:SetCount(5)");
    EXPECT_DOUBLE_EQ(list->GetItemSize(1), oneLine + 20);
}

}  // namespace
