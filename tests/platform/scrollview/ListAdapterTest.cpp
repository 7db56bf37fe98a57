/*
 * Drives a recycling list view and the size tree beneath it, and compares the outcome with worked
 * numbers, a plain array, a brute-force scan or a second list. TraceList turns the list's hook
 * calls into strings, so a test can check which hooks ran and in what order. MakeList builds the
 * viewport, content and item template, fills in the parameters, calls Init, then ResetItems, and
 * clears the trace last. Tests that need other parameters for the first layout call MakeList(0),
 * change them, and call ResetItems themselves. After that they scroll, drag, tick or change the
 * count and read the visible holders back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/scrollview/ItemSizeTree.h"
#include "platform/scrollview/ListAdapterBase.h"
#include "platform/ui/UITypes.h"
#include "support/EngineFixture.h"
#include "support/UIObjects.h"

using namespace Engine;

namespace {

using TestSupport::NewRect;

// A list whose hooks write a trace; item i measures sizes[i] when given.
class TraceList : public ListAdapterBase {
public:
    // Handed to the base class by reference through Parameters(), so a test can edit it in place
    // between calls.
    BaseParams params;
    std::vector<std::string> trace;
    std::vector<double> measured;  // per item; <= 0: keep the current size
    // Makes each bind request a twin pass, in which the list asks for the item's size again.
    // Without it the `measured` sizes are not asked for by a bind.
    bool measureOnBind = false;
    // Decides whether a holder may be reused for the given item. While empty, each holder is
    // accepted.
    std::function<bool(BaseItemViewsHolder*, int)> recyclable;
    // Runs after the bind has been traced, so a callback that throws still leaves its "bind" entry
    // behind.
    std::function<void(BaseItemViewsHolder*)> onBind;
    int destroyed = 0, rebuilds = 0;
    // Also traces recycle checks, index shifts and destroys, naming holders by creation number.
    bool traceAll = false;
    // The next creation number. It only goes up, so a number identifies one holder for the life of
    // the list even after others were destroyed.
    int made = 0;

    using ListAdapterBase::SetSteadyStepEnabled;
    // The cast holds because CreateViewsHolder below makes nothing but Holder objects.
    int HolderId(BaseItemViewsHolder* h) const { return static_cast<Holder*>(h)->id; }
    BaseParams& Parameters() override { return params; }
    void Note(const std::string& what, int i) { trace.push_back(what + " " + std::to_string(i)); }
    // Entries read as text, #creation number, the holder's item, then the extra number. Holder 0
    // on item 0 going to item 20 gives "recycled #0 0 20".
    void NoteHolder(const std::string& what, BaseItemViewsHolder* h, int i) {
        if (traceAll) Note(what + " #" + std::to_string(static_cast<Holder*>(h)->id) + " " + std::to_string(h->ItemIndex), i);
    }

protected:
    // Records when the list marks and unmarks it for a rebuild, which shows where the measuring
    // falls between the other hooks.
    class Holder : public BaseItemViewsHolder {
    public:
        TraceList* list = nullptr;
        int id = 0;
        void MarkForRebuild() override {
            BaseItemViewsHolder::MarkForRebuild();
            list->Note("mark", ItemIndex);
        }
        void UnmarkForRebuild() override {
            list->Note("unmark", ItemIndex);
            BaseItemViewsHolder::UnmarkForRebuild();
        }
    };
    std::unique_ptr<BaseItemViewsHolder> CreateViewsHolder(int i) override {
        auto h = std::make_unique<Holder>();
        // The back pointer and the number are set before Init, so both are in place before the
        // holder is handed to the list.
        h->list = this;
        h->id = made++;
        h->Init(params.itemTemplate.get(), params.content.get(), i);
        Note("create", i);
        return h;
    }
    void UpdateViewsHolder(BaseItemViewsHolder* h) override {
        Note("bind", h->ItemIndex);
        // Writing the position into the trace lets two lists be compared on where a holder stood
        // at the moment of its bind, not just at the end of the frame.
        if (RectTransform* r = h->root.get())  // placed before it is bound
            NoteHolder("bound at " + std::to_string(r->anchoredPosition().x) + "," +
                           std::to_string(r->anchoredPosition().y), h, h->ItemIndex);
        if (onBind) onBind(h);
        if (measureOnBind) ScheduleComputeVisibilityTwinPass();
    }
    bool IsRecyclable(BaseItemViewsHolder* h, int i) override {
        NoteHolder("recyclable", h, i);
        return recyclable ? recyclable(h, i) : true;
    }
    double UpdateItemSizeOnTwinPass(BaseItemViewsHolder* h) override {
        Note("measure", h->ItemIndex);
        const auto i = static_cast<size_t>(h->ItemIndex);
        // The size lookup is by current item index, not by holder. An index past the end of
        // `measured`, or a value of 0 or less, returns the size the list already has, so the item
        // does not change.
        return i < measured.size() && measured[i] > 0 ? measured[i] : GetItemSize(h->ItemIndex);
    }
    void OnItemHeightChangedPreTwinPass(BaseItemViewsHolder* h) override { Note("height", h->ItemIndex); }
    void OnItemWidthChangedPreTwinPass(BaseItemViewsHolder* h) override { Note("width", h->ItemIndex); }
    void OnBeforeRecycleOrDisableViewsHolder(BaseItemViewsHolder* h, int next) override {
        // `next` is the item the holder will show, or -1 when it leaves for the bin without a new
        // item.
        Note("recycle " + std::to_string(h->ItemIndex) + " ->", next);
        NoteHolder("recycled", h, next);
    }
    void OnBeforeDestroyViewsHolder(BaseItemViewsHolder* h, bool active) override {
        NoteHolder("destroy", h, active);
        // Counted whether or not traceAll is set, so a test can check destroys without reading the
        // trace.
        ++destroyed;
    }
    void OnItemIndexChangedDueInsertOrRemove(BaseItemViewsHolder* h, int old, bool insert, int at) override {
        NoteHolder(insert ? "shifted by insert at " + std::to_string(at) : "shifted by remove at " + std::to_string(at),
                   h, old);
    }
    void RebuildLayoutDueToScrollViewSizeChange() override {
        // Counted first, then passed on, so the list still does its real rebuild.
        ++rebuilds;
        ListAdapterBase::RebuildLayoutDueToScrollViewSizeChange();
    }
};

class ListAdapterTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        RegisterUITypes();
    }
    // A 300 x 1000 viewport of 50 px items.
    TraceList* MakeList(int count, bool horizontal = false) {
        // The long side, 1000 px, lies along the scroll axis. With 50 px items that is exactly 20
        // visible at offset 0, the number many expectations below rest on.
        viewport = NewRect("viewport", horizontal ? Vector2{1000, 300} : Vector2{300, 1000});
        RectTransform* content = NewRect("content", {300, 0}, viewport);
        content->SetPivot(horizontal ? Vector2{0, 0.5f} : Vector2{0.5f, 1});  // the start edge
        RectTransform* tpl = NewRect("item", {50, 50}, content);
        auto* list = viewport->gameObject()->AddComponent<TraceList>();
        list->params.content = content;
        list->params.itemTemplate = tpl;
        list->params.orientation = horizontal ? ListOrientation::Horizontal : ListOrientation::Vertical;
        // The content, template and orientation must be in the parameters by now: Init returns
        // false when there is no content panel.
        EXPECT_TRUE(list->Init());
        if (count > 0) list->ResetItems(count);
        // Drops what the first layout recorded, so a test's trace starts with its own actions.
        list->trace.clear();
        return list;
    }
    // Item indexes in the order the list holds its visible holders, so comparing with Range checks
    // order and gaps as well as membership.
    static std::vector<int> Visible(const TraceList* l) {
        std::vector<int> v;
        for (int i = 0; i < l->VisibleItemsCount(); ++i) v.push_back(l->GetItemViewsHolder(i)->ItemIndex);
        return v;
    }
    // Each visible holder: creation number, item, place and size.
    static std::vector<std::string> Placed(const TraceList* l) {
        std::vector<std::string> v;
        for (int i = 0; i < l->VisibleItemsCount(); ++i) {
            BaseItemViewsHolder* h = l->GetItemViewsHolder(i);
            const RectTransform* r = h->root.get();
            char buf[160];
            // Three decimals are kept, so two lists compare equal when their places differ by less
            // than the rounding. An inactive holder is flagged, since a visible one should not be.
            std::snprintf(buf, sizeof buf, "#%d item %d at %.3f,%.3f size %.3f,%.3f%s", l->HolderId(h), h->ItemIndex,
                          r->anchoredPosition().x, r->anchoredPosition().y, r->sizeDelta().x, r->sizeDelta().y,
                          r->gameObject()->activeSelf() ? "" : " inactive");
            v.push_back(buf);
        }
        return v;
    }
    // Both ends are included: Range(0, 19) is 20 items.
    static std::vector<int> Range(int first, int last) {
        std::vector<int> v;
        for (int i = first; i <= last; ++i) v.push_back(i);
        return v;
    }
    // The viewport of the latest MakeList call only; a second call overwrites it without
    // destroying the first list.
    RectTransform* viewport = nullptr;
};

TEST(ItemSizeTreeTest, PrefixSumsAndOffsetLookup) {
    ItemSizeTree t;
    t.Reset(5, 10);
    t.Set(2, 30);  // 10 10 30 10 10
    EXPECT_DOUBLE_EQ(t.Total(), 70);
    // The prefix is the sum of the items before the index: 10 + 10 + 30 = 50.
    EXPECT_DOUBLE_EQ(t.Prefix(3), 50);
    struct Case {
        double offset, gap;
        int first;
    };
    // The answer is the first item that ends after the offset, so an offset exactly on an end
    // belongs to the next item, and 70, the total, gives the count, 5. A gap follows each item:
    // with gap 5, item 0 ends at 10 and item 1 spans 15 to 25, so 10 and 12, inside the gap,
    // already give item 1 and 25 gives item 2.
    for (const Case& c : std::vector<Case>{{0, 0, 0}, {9.9, 0, 0}, {10, 0, 1}, {25, 0, 2}, {50, 0, 3}, {69, 0, 4},
                                           {70, 0, 5}, {10, 5, 1}, {12, 5, 1}, {15, 5, 1}, {25, 5, 2}}) {
        EXPECT_EQ(t.FindByOffset(c.offset, c.gap), c.first) << c.offset << " gap " << c.gap;
    }
    // Two items of size 1 go in front: 1 1 10 10 30 10 10. Removing three from index 1 then leaves
    // 1 30 10 10.
    t.Insert(0, 2, 1);
    EXPECT_DOUBLE_EQ(t.Prefix(4), 1 + 1 + 10 + 10);
    t.Remove(1, 3);
    EXPECT_EQ(t.Count(), 4);
    EXPECT_DOUBLE_EQ(t.Total(), 1 + 30 + 10 + 10);
}

TEST(ItemSizeTreeTest, EditsAtBothEndsAndInsideMatchAPlainArray) {
    ItemSizeTree t;
    std::vector<double> plain;
    t.Reset(3, 5);
    plain.assign(3, 5);
    struct Edit {
        bool insert;
        int index, count;
        double size;
    };
    // The counts run 3, 4, 104, 107, 109, 99, 93, 88, 288, 358, 58, 60. The insert at 104 appends
    // at the very end, and the large inserts and removes change the count by hundreds at once.
    const std::vector<Edit> edits = {{true, 0, 1, 7},    {true, 0, 100, 2}, {true, 104, 3, 9}, {true, 50, 2, 11},
                                     {false, 0, 10, 0},  {false, 90, 6, 0}, {false, 20, 5, 0}, {true, 0, 200, 1},
                                     {true, 285, 70, 4}, {false, 0, 300, 0}, {true, 0, 2, 6}};
    int step = 0;
    for (const Edit& e : edits) {
        if (e.insert) {
            t.Insert(e.index, e.count, e.size);
            plain.insert(plain.begin() + e.index, static_cast<size_t>(e.count), e.size);
        } else {
            t.Remove(e.index, e.count);
            plain.erase(plain.begin() + e.index, plain.begin() + e.index + e.count);
        }
        if (!plain.empty()) {
            // The multiplier moves the single-item change around the array from step to step. At
            // step 3 there are 109 items and item 51 is set to 6.
            const int i = (step * 17) % static_cast<int>(plain.size());
            t.Set(i, 3 + step);
            plain[static_cast<size_t>(i)] = 3 + step;
        }
        ++step;
        ASSERT_EQ(t.Count(), static_cast<int>(plain.size())) << step;
        double sum = 0;
        for (size_t i = 0; i < plain.size(); ++i) {
            // Sizes are whole numbers, so the sums are exact and a mismatch means a wrong sum, not
            // rounding.
            ASSERT_DOUBLE_EQ(t.Prefix(static_cast<int>(i)), sum) << step << " at " << i;
            ASSERT_DOUBLE_EQ(t.Get(static_cast<int>(i)), plain[i]);
            // The first item ending after the middle of item i (gap 1) is item i.
            ASSERT_EQ(t.FindByOffset(sum + static_cast<double>(i) + plain[i] / 2, 1), static_cast<int>(i)) << step;
            sum += plain[i];
        }
        ASSERT_DOUBLE_EQ(t.Total(), sum);
        // An offset beyond the last item yields the count, one past the last valid index.
        ASSERT_EQ(t.FindByOffset(1e12, 1), t.Count());
    }
}

TEST_F(ListAdapterTest, HookOrderForOneMeasuredItem) {
    TraceList* list = MakeList(0);
    list->measureOnBind = true;
    list->measured = {80};
    // The trace was empty before this, so the list below is the full hook sequence of one reset.
    // The item is bound first, then marked, measured at 80 instead of 50, told of its new height
    // and unmarked. A vertical list reports height, not width.
    list->ResetItems(1);
    EXPECT_EQ(list->trace, (std::vector<std::string>{"create 0", "bind 0", "mark 0", "measure 0", "height 0",
                                                     "unmark 0"}));
    EXPECT_DOUBLE_EQ(list->GetItemSize(0), 80);
    EXPECT_DOUBLE_EQ(list->GetContentSize(), 80);
    // The root is placed and sized by the list.
    RectTransform* root = list->GetItemViewsHolder(0)->root.get();
    EXPECT_FLOAT_EQ(root->rect().height, 80);
}

// Each case starts from a fresh list of 100 items, 5000 px long, so the largest offset is 5000 -
// 1000 = 4000. At offset 75 the window covers 75 to 1075 and cuts items 1 and 21, which makes 21
// visible items rather than 20.
TEST_F(ListAdapterTest, VisibleItemsFollowScrollAndCountChanges) {
    struct Case {
        const char* name;
        std::function<void(TraceList*)> act;
        std::vector<int> visible;
        double offset;
    };
    const std::vector<Case> cases = {
        {"start", [](TraceList*) {}, Range(0, 19), 0},
        {"scrolled 75 px", [](TraceList* l) { l->SetScrollOffset(75); }, Range(1, 21), 75},
        {"past the end clamps", [](TraceList* l) { l->SetScrollOffset(1e9); }, Range(80, 99), 4000},
        {"insert at 0", [](TraceList* l) { l->InsertItems(0, 5); }, Range(0, 19), 0},
        {"insert at 0, end edge still",
         [](TraceList* l) { l->InsertItems(0, 5, true); }, Range(5, 24), 250},
        {"remove from 2", [](TraceList* l) { l->RemoveItems(2, 90); }, Range(0, 9), 0},
        {"remove at the end while there",
         [](TraceList* l) {
             // Starts at the very end. Losing five items shortens the content to 4750, so the
             // offset has to be clamped to 3750.
             l->SetScrollOffset(4000);
             l->RemoveItems(95, 5);
         },
         Range(75, 94), 3750},
        {"remove at the end, end edge still",
         [](TraceList* l) {
             // Starts away from the end, so no clamp is involved: the offset drops by the removed
             // 250 px, to 1750, because the end edge is kept still.
             l->SetScrollOffset(2000);
             l->RemoveItems(95, 5, true);
         },
         Range(35, 54), 1750},
        {"reset to 3", [](TraceList* l) { l->ResetItems(3); }, Range(0, 2), 0},
        {"reset to 0", [](TraceList* l) { l->ResetItems(0); }, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceList* list = MakeList(100);
        c.act(list);
        EXPECT_EQ(Visible(list), c.visible);
        EXPECT_DOUBLE_EQ(list->GetScrollOffset(), c.offset);
        for (int i = 0; i < list->VisibleItemsCount(); ++i) {
            BaseItemViewsHolder* h = list->GetItemViewsHolder(i);
            // Holder positions are relative to the viewport, with y pointing up: item 21 at offset
            // 75 sits at -(1050 - 75) = -975.
            EXPECT_FLOAT_EQ(h->root->anchoredPosition().y, static_cast<float>(-(50.0 * h->ItemIndex - c.offset)));
            EXPECT_TRUE(h->root->gameObject()->activeSelf());
        }
        // The next case builds a new viewport, so this one goes together with its list.
        Object::DestroyImmediate(viewport->gameObject());
    }
}

TEST_F(ListAdapterTest, VisibleItemsOfMeasuredSizesMatchABruteForceScan) {
    TraceList* list = MakeList(0);
    list->params.spacing = 3;
    list->params.paddingStart = 7;
    list->measureOnBind = true;
    // Sizes run from 10 to 99 in a scattered order, so neighbours differ and an error in the
    // running sums shows up quickly.
    for (int i = 0; i < 400; ++i) list->measured.push_back(10 + (i * 37) % 90);
    list->ResetItems(400);
    // Every item measured once: visit the whole list, then jump and creep in both directions.
    for (double o = 0; o < 30000; o += 500) list->SetScrollOffset(o);
    std::vector<double> offsets;
    for (double o = 0; o < 2000; o += 7) offsets.push_back(o);
    // Long jumps, a step of one pixel, a short step back and an offset far past the end. The last
    // one is clamped, which is why the scan below uses the offset read back from the list.
    for (double o : {20000.0, 150.0, 9000.0, 9001.0, 8950.0, 1e9, 0.0}) offsets.push_back(o);
    for (double o = 9000; o > 7000; o -= 13) offsets.push_back(o);
    for (double wanted : offsets) {
        list->SetScrollOffset(wanted);
        const double o = list->GetScrollOffset();
        std::vector<int> expected;
        // Rebuilds the layout independently: 7 px of start padding, then each item followed by 3
        // px of spacing.
        double start = 7;
        for (int i = 0; i < 400; ++i) {
            const double size = list->measured[static_cast<size_t>(i)];
            // Strict on both sides: an item that merely touches an edge of the viewport does not
            // count as visible.
            if (start + size > o && start < o + 1000) expected.push_back(i);
            start += size + 3;
        }
        ASSERT_EQ(Visible(list), expected) << "offset " << o;
        for (int i = 0; i < list->VisibleItemsCount(); ++i) {
            BaseItemViewsHolder* h = list->GetItemViewsHolder(i);
            ASSERT_FLOAT_EQ(h->root->anchoredPosition().y, static_cast<float>(-(list->GetItemOffset(h->ItemIndex) - o)));
        }
    }
}

TEST_F(ListAdapterTest, ScrollingOneItemRecyclesTheHolderThatLeft) {
    TraceList* list = MakeList(100);
    BaseItemViewsHolder* first = list->GetItemViewsHolder(0);
    // Item 0 ends at exactly 50 and leaves, while item 20 starts at 1050 - 50 = 1000 and enters.
    // One holder goes straight from one to the other without a create.
    list->SetScrollOffset(50);
    EXPECT_EQ(list->trace, (std::vector<std::string>{"recycle 0 -> 20", "bind 20"}));
    EXPECT_EQ(list->GetItemViewsHolderIfVisible(20), first);
    EXPECT_EQ(list->CreatedHoldersCount(), 20);
    EXPECT_FLOAT_EQ(first->root->anchoredPosition().y, -950);  // 1000 from the content start, scrolled 50

    // A holder refused for the new item goes to the bin; a new one is made.
    list->recyclable = [first](BaseItemViewsHolder* h, int) { return h != first; };
    list->trace.clear();
    // `first` shows item 20 and stays visible through both of these steps, so the refusal does not
    // come into play yet and the same other holder swaps between items 1 and 21.
    list->SetScrollOffset(100);
    list->SetScrollOffset(50);
    EXPECT_EQ(list->trace, (std::vector<std::string>{"recycle 1 -> 21", "bind 21", "recycle 21 -> 1", "bind 1"}));
    list->trace.clear();
    list->SetScrollOffset(0);  // item 20 leaves, item 0 may not take it
    EXPECT_EQ(list->trace, (std::vector<std::string>{"recycle 20 -> -1", "create 0", "bind 0"}));
    // The refused holder is kept for later use but switched off, so it is not drawn.
    EXPECT_EQ(list->RecycleBinCount(), 1);
    EXPECT_FALSE(first->root->gameObject()->activeSelf());
}

TEST_F(ListAdapterTest, SteadyScrollStepMatchesFullPasses) {
    // Two lists get the same frames; one runs only full visibility passes. Every frame must call the same hooks in
    // the same order with the same holders, and leave the same holders in the same places. The frames sweep both
    // ways with steps below and above an item's size, jump, and change the count between frames; some recycles are
    // refused and the bin is small, so holders also come from the bin, are made and destroyed.
    struct Config {
        const char* name;
        bool horizontal, reverse;
    };
    for (const Config& c : std::vector<Config>{{"vertical", false, false}, {"horizontal reversed", true, true}}) {
        SCOPED_TRACE(c.name);
        TraceList* lists[2];
        // Both lists are set up identically, down to their first reset; only afterwards does the
        // second one lose the steady step.
        for (TraceList*& l : lists) {
            l = MakeList(0, c.horizontal);
            l->params.reverse = c.reverse;
            l->params.spacing = 3;
            l->params.paddingStart = 7;
            l->params.recycleBinCapacity = 2;
            l->measureOnBind = true;
            for (int i = 0; i < 400; ++i) l->measured.push_back(20 + (i * 37) % 60);
            // The decision depends on the two item indexes alone, so both lists refuse the same
            // pairs. A holder of item 1 is refused for item 8, since 3 + 8 = 11, but accepted for
            // item 21, since 24 % 11 = 2.
            l->recyclable = [](BaseItemViewsHolder* h, int item) { return (h->ItemIndex * 3 + item) % 11 != 0; };
            l->traceAll = true;
            l->ResetItems(120);
            l->trace.clear();
        }
        lists[1]->SetSteadyStepEnabled(false);

        std::vector<std::function<void(TraceList*)>> frames;
        // Includes both bounds when the step lands on them, and the sign of the step picks the
        // direction. Each frame captures its own offset by value, because the loop variable is
        // gone by the time the frames run.
        auto sweep = [&](double from, double to, double step) {
            for (double o = from; step > 0 ? o <= to : o >= to; o += step)
                frames.push_back([o](TraceList* l) { l->SetScrollOffset(o); });
        };
        auto change = [&](std::function<void(TraceList*)> f) { frames.push_back(std::move(f)); };
        sweep(0, 1500, 7);
        change([](TraceList* l) { l->InsertItems(0, 3); });                // before the visible items
        sweep(1500, 2500, 13);
        // The index is looked up when the frame runs, on the list it runs on, so the insert falls
        // among the visible items wherever the sweep has left them.
        change([](TraceList* l) { l->InsertItems(l->GetItemViewsHolder(2)->ItemIndex, 2, true); });  // among them
        sweep(2500, 1800, -9);
        change([](TraceList* l) { l->RemoveItems(l->GetItemViewsHolder(1)->ItemIndex, 3); });
        sweep(1800, 2600, 45);                                             // more than an item some frames
        change([](TraceList* l) { l->RemoveItems(0, 4, true); });
        sweep(2600, 400, -31);
        change([](TraceList* l) { l->SetScrollOffset(5000); });            // a jump, clamped to the end
        change([](TraceList* l) { l->RemoveItems(l->GetItemsCount() - 2, 2); });  // shrinks at the end
        sweep(5000, 4000, -1);
        change([](TraceList* l) { l->ResetItems(200); });
        sweep(0, 700, 3);
        sweep(700, 0, -50);

        for (size_t f = 0; f < frames.size(); ++f) {
            // Both lists take a frame before they are compared, and the traces are cleared after
            // it, so a failure names the first frame where they part.
            for (TraceList* l : lists) frames[f](l);
            ASSERT_EQ(lists[0]->trace, lists[1]->trace) << "frame " << f;
            ASSERT_EQ(Placed(lists[0]), Placed(lists[1])) << "frame " << f;
            ASSERT_EQ(lists[0]->GetScrollOffset(), lists[1]->GetScrollOffset()) << "frame " << f;
            ASSERT_EQ(lists[0]->RecycleBinCount(), lists[1]->RecycleBinCount()) << "frame " << f;
            for (TraceList* l : lists) l->trace.clear();
        }
        // Make sure the frames really reached the paths they are meant for. The bin holds 2, so
        // more holders created than the visible ones plus 2 means some were destroyed and
        // replaced.
        EXPECT_GT(lists[0]->destroyed, 0);
        EXPECT_GT(lists[0]->CreatedHoldersCount(), lists[0]->VisibleItemsCount() + 2);
        // `viewport` names only the second list's viewport here, so each list is removed through
        // its own object.
        for (TraceList* l : lists) Object::DestroyImmediate(l->gameObject());
    }
}

TEST_F(ListAdapterTest, BinOverflowDestroysTheExtraHolders) {
    TraceList* list = MakeList(100);
    // A handle to the holder of item 19, one of those the reset below has no room for.
    Ref<BaseItemViewsHolder> last(list->GetItemViewsHolder(19));
    list->ResetItems(2);
    EXPECT_EQ(list->VisibleItemsCount(), 2);
    // Of 20 holders 2 stay visible and 18 are left over. The bin takes 5 with the default capacity
    // and the other 13 are destroyed.
    EXPECT_EQ(list->RecycleBinCount(), 5);
    EXPECT_EQ(list->destroyed, 13);
    EXPECT_FALSE(last);  // destroyed: handles read null
    list->ResetItems(100);
    // Showing 20 items again uses the 2 visible and 5 binned holders, so 13 new ones are made.
    EXPECT_EQ(list->CreatedHoldersCount(), 20 + 13);
}

TEST_F(ListAdapterTest, ScrollToPlacesTheItemPivotAtTheViewportOffset) {
    struct Case {
        int item;
        float offset, pivot;
        bool ok;
        double expected;
    };
    // The target is item * 50 + pivot * 50 - offset * 1000, clamped to 0 to 4000. Item 10 at 0.5
    // and 0.5 gives 500 + 25 - 500 = 25, item 10 at 1 and 1 gives -450 and so 0, and item 90 at 0
    // and 0 gives 4500 and so 4000.
    for (const Case& c : std::vector<Case>{{10, 0, 0, true, 500},
                                           {10, 0.5f, 0.5f, true, 25},
                                           {30, 1, 1, true, 550},
                                           {10, 1, 1, true, 0},
                                           {90, 0, 0, true, 4000},
                                           {99, 1, 1, true, 4000},
                                           {-1, 0, 0, false, 123},
                                           {100, 0, 0, false, 123}}) {
        TraceList* list = MakeList(100);
        // An odd starting offset, so a refused item can be seen to have moved nothing.
        list->SetScrollOffset(123);
        EXPECT_EQ(list->ScrollTo(c.item, c.offset, c.pivot), c.ok) << c.item;
        EXPECT_DOUBLE_EQ(list->GetScrollOffset(), c.expected) << c.item << " " << c.offset << " " << c.pivot;
        Object::DestroyImmediate(viewport->gameObject());
    }
    TraceList* empty = MakeList(0);
    EXPECT_FALSE(empty->ScrollTo(0));
    EXPECT_FALSE(empty->SmoothScrollTo(0, 1));
}

TEST_F(ListAdapterTest, SmoothScrollEasesToTheTargetInItsDuration) {
    TraceList* list = MakeList(100);
    std::vector<float> progress;
    int done = 0;
    // Item 40 starts at 2000 and the glide takes 2 seconds, which is eight ticks of 0.25. The
    // progress callback returns true to let it go on.
    ASSERT_TRUE(list->SmoothScrollTo(40, 2, 0, 0, [&](float p) { progress.push_back(p); return true; },
                                     [&] { ++done; }));
    EXPECT_FALSE(list->SmoothScrollTo(10, 1));  // one runs: not replaced
    // Stops at 1.75 seconds, one tick short, to look at the glide while it still runs.
    for (int i = 0; i < 7; ++i) list->Tick(0.25f);
    EXPECT_TRUE(list->IsSmoothScrolling());
    EXPECT_GT(list->GetScrollOffset(), 1000);
    EXPECT_LT(list->GetScrollOffset(), 2000);
    list->Tick(0.25f);
    EXPECT_FALSE(list->IsSmoothScrolling());
    // The last tick lands exactly on the target rather than near it, reports progress 1 and calls
    // the done callback once.
    EXPECT_DOUBLE_EQ(list->GetScrollOffset(), 2000);
    EXPECT_EQ(done, 1);
    ASSERT_EQ(progress.size(), 8u);
    EXPECT_FLOAT_EQ(progress.back(), 1);
    EXPECT_EQ(Visible(list), Range(40, 59));

    // Overridden, then cancelled by its progress callback: no done call, the offset stays.
    ASSERT_TRUE(list->SmoothScrollTo(0, 1));
    // The final argument replaces the running glide, which the call refused above did not ask for.
    ASSERT_TRUE(list->SmoothScrollTo(0, 1, 0, 0, [](float) { return false; }, [&] { ++done; }, true));
    list->Tick(0.5f);
    EXPECT_FALSE(list->IsSmoothScrolling());
    EXPECT_EQ(done, 1);
    // Half of the one-second glide from 2000 to 0 was applied before the callback stopped it, so
    // the list rests at 1000 and does not return to where it began.
    EXPECT_DOUBLE_EQ(list->GetScrollOffset(), 1000);
    // No duration: a jump.
    ASSERT_TRUE(list->SmoothScrollTo(5, 0));
    // The offset changes inside the call itself; no tick is needed.
    EXPECT_DOUBLE_EQ(list->GetScrollOffset(), 250);
}

TEST_F(ListAdapterTest, DragMovesTheContentThenInertiaCarriesItOn) {
    TraceList* list = MakeList(100);
    PointerEventData e;
    list->OnBeginDrag(e);
    e.delta = {0, 20};  // pointer up: the content follows it, the list scrolls forward
    // Ten moves of 20 px add up to exactly 200, so the ticks in between must not add movement of
    // their own while the drag lasts.
    for (int i = 0; i < 10; ++i) {
        list->OnDrag(e);
        list->Tick(1 / 60.f);
    }
    EXPECT_DOUBLE_EQ(list->GetScrollOffset(), 200);
    list->OnEndDrag(e);
    EXPECT_GT(list->Velocity(), 0);
    list->Tick(1 / 60.f);
    const double carried = list->GetScrollOffset();
    EXPECT_GT(carried, 200);
    // Ten seconds of frames, long enough for the speed to reach exactly 0. The list must stop on
    // its own before the end at 4000, not because it was clamped there.
    for (int i = 0; i < 600; ++i) list->Tick(1 / 60.f);
    EXPECT_EQ(list->Velocity(), 0);
    EXPECT_GT(list->GetScrollOffset(), carried);
    EXPECT_LT(list->GetScrollOffset(), 4000);
    // Items are 50 px with no spacing, so the whole part of offset / 50 is the first visible item.
    EXPECT_EQ(Visible(list).front(), static_cast<int>(list->GetScrollOffset() / 50));

    // Past the start the content stretches less than the pointer moves, then springs back.
    list->SetScrollOffset(0);
    list->OnBeginDrag(e);
    // The pointer moves down 300 px while the list is at its start, which pulls the content into
    // the stretch zone, where offsets are negative.
    e.delta = {0, -300};
    list->OnDrag(e);
    EXPECT_LT(list->GetScrollOffset(), 0);
    EXPECT_GT(list->GetScrollOffset(), -300);
    list->OnEndDrag(e);
    // Two seconds are enough for the spring to settle on exactly 0.
    for (int i = 0; i < 120; ++i) list->Tick(1 / 60.f);
    EXPECT_DOUBLE_EQ(list->GetScrollOffset(), 0);
}

TEST_F(ListAdapterTest, ViewportResizeRebindsEveryVisibleItem) {
    TraceList* list = MakeList(100);
    // A tick with an unchanged viewport must not trigger a rebuild; this also sets the baseline
    // for the resize.
    list->Tick(0.01f);
    EXPECT_EQ(list->rebuilds, 0);
    // Half the height leaves room for 10 items. The list reacts in the next tick, not in this
    // call.
    viewport->SetSizeDelta({300, 500});
    list->Tick(0.01f);
    EXPECT_EQ(list->rebuilds, 1);
    EXPECT_EQ(Visible(list), Range(0, 9));
    int binds = 0;
    // Adds 1 for each entry that begins with "bind". The 10 items left were already bound before
    // the resize, so the count shows they were bound again.
    for (const auto& t : list->trace) binds += t.rfind("bind", 0) == 0;
    EXPECT_EQ(binds, 10);
}

TEST_F(ListAdapterTest, ReverseAndGravityPlaceShortContent) {
    TraceList* list = MakeList(0);
    list->params.reverse = true;
    list->params.gravity = ContentGravity::End;
    // Called after the gravity is set and before the reset, so the layout below already uses the
    // matching pivot.
    list->params.UpdateContentPivotFromGravityType();
    list->ResetItems(3);
    // Item 0 at the content's end edge, the content at the viewport's end: item 0 ends at the viewport's bottom.
    EXPECT_DOUBLE_EQ(list->GetItemOffset(0), 100);
    EXPECT_FLOAT_EQ(list->GetItemViewsHolderIfVisible(0)->root->anchoredPosition().y, -950);
    EXPECT_FLOAT_EQ(list->GetItemViewsHolderIfVisible(2)->root->anchoredPosition().y, -850);
    RectTransform* item0 = list->GetItemViewsHolderIfVisible(0)->root.get();
    // Takes the item's bottom edge through world space into the viewport's own space, so the check
    // does not rely on the list's own arithmetic. The viewport is 1000 px high around its centre,
    // hence -500.
    const Vector3 world = item0->TransformPoint({0, item0->rect().y, 0});
    EXPECT_NEAR(viewport->InverseTransformPoint(world).y, -500, 1e-3);  // the viewport's bottom edge
    EXPECT_DOUBLE_EQ(list->GetNormalizedPosition(), 1);
}

TEST_F(ListAdapterTest, BadCountChangesThrowBeforeAnyChange) {
    TraceList* list = MakeList(10);
    struct Case {
        ItemCountChangeMode mode;
        int count, index;
    };
    // With 10 items, an insert at 11 lies beyond the end, and removing 2 from index 9 would reach
    // past the last item. The last case is a mode value outside the ones used above.
    for (const Case& c : std::vector<Case>{{ItemCountChangeMode::Reset, -1, -1},
                                           {ItemCountChangeMode::Insert, 1, 11},
                                           {ItemCountChangeMode::Insert, 1, -1},
                                           {ItemCountChangeMode::Remove, 2, 9},
                                           {ItemCountChangeMode::Remove, 1, -1},
                                           {static_cast<ItemCountChangeMode>(7), 1, 0}}) {
        EXPECT_THROW(list->ChangeItemsCount(c.mode, c.count, c.index), std::out_of_range);
        EXPECT_EQ(list->GetItemsCount(), 10);
        EXPECT_EQ(list->VisibleItemsCount(), 10);
    }
    // No hook ran in any of the cases, so the arguments are rejected before the list touches a
    // holder.
    EXPECT_TRUE(list->trace.empty());
}

TEST_F(ListAdapterTest, AHookErrorReachesTheCallerAfterTheListIsConsistent) {
    TraceList* list = MakeList(100);
    list->onBind = [](BaseItemViewsHolder* h) {
        // Item 21 is the last to come into view at offset 100, so the error is thrown with the
        // rest of the pass already done.
        if (h->ItemIndex == 21) throw std::runtime_error("bind failed");
    };
    EXPECT_THROW(list->SetScrollOffset(100), std::runtime_error);
    // The failing item still counts as visible, so the list is complete and usable after the
    // exception.
    EXPECT_EQ(Visible(list), Range(2, 21));
    EXPECT_EQ(list->trace.back(), "bind 21");

    // From the frame: logged, the glide goes on.
    LogCapture log;
    list->SmoothScrollTo(30, 0.1f);
    // Set after the glide has started, so the failing binds happen inside Tick. There the error
    // has no caller to go to and is logged instead.
    list->onBind = [](BaseItemViewsHolder*) { throw std::runtime_error("frame bind failed"); };
    list->Tick(0.2f);
    EXPECT_TRUE(log.Contains("frame bind failed", LogType::Error));
    // One tick of 0.2 covers the whole 0.1 second glide, and item 30 starts at 1500: the failing
    // binds did not hold the scroll back.
    EXPECT_DOUBLE_EQ(list->GetScrollOffset(), 1500);
    EXPECT_EQ(Visible(list), Range(30, 49));
}

TEST_F(ListAdapterTest, BeforeInitCountChangesLogAndDoNothing) {
    // Built by hand because MakeList sets the content panel and expects Init to succeed.
    viewport = NewRect("viewport", {300, 1000});
    auto* list = viewport->gameObject()->AddComponent<TraceList>();
    LogCapture log;
    EXPECT_FALSE(list->Init());  // no content panel
    // The call is harmless after the failed Init: the count stays 0 and an error is logged instead
    // of an exception being thrown.
    list->ResetItems(5);
    EXPECT_EQ(list->GetItemsCount(), 0);
    EXPECT_TRUE(log.Contains("not initialised", LogType::Error));
}

}  // namespace
