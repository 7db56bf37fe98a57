// Child sorters: authored orders re-based on the root depth, increment sorter trees, auto sorters, culling.
#include "WindowFixture.h"
#include "HUD/Window/ChildAutoSorter.h"
#include "HUD/Window/ChildIncrementSorter.h"
#include "platform/render/SortingGroup.h"
#include "platform/render/SpriteMask.h"
#include "platform/render/SpriteRenderer.h"

using namespace WinTest;
using namespace Engine;
using Tarvik::ChildAutoSorter;
using Tarvik::ChildIncrementSorter;
using Tarvik::WindowChildSorter;

namespace {

// Builds small object trees by hand and checks the sorting orders they end up with. The helpers
// store authored orders, LoadOrderables records them, and SetDepthImpl then writes the depth plus
// the recorded order to each component, with increment sorters raising the canvases, groups and
// masks below them. The tests drive the sorter directly, without showing a window.
class ChildSorterTest : public WindowFixture {
protected:
    GameObject* Node(const char* name, GameObject* parent) {
        return GameObject::Create(name, parent ? parent->transform() : nullptr);
    }
    Canvas* AddCanvas(GameObject* go, int order) {
        auto* c = go->AddComponent<Canvas>();
        c->SetSortingOrder(order);
        return c;
    }
    ChildIncrementSorter* AddInc(GameObject* go, int offset) {
        auto* s = go->AddComponent<ChildIncrementSorter>();
        s->orderOffset = offset;
        return s;
    }
    // T needs a SetSortingOrder, as renderers and sorting groups have. The order given here is the
    // authored one, later added to the depth.
    template <class T>
    T* With(GameObject* go, int order) {
        auto* c = go->AddComponent<T>();
        c->SetSortingOrder(order);
        return c;
    }
};

TEST_F(ChildSorterTest, RootDepthAndIncrementTreeGiveEveryComponentItsOrder) {
    GameObject* root = Node("Root", nullptr);
    // Inactive until LoadOrderables has recorded the authored orders; the increment sorters start
    // only after the activation further down.
    root->SetActive(false);
    Canvas* c0 = AddCanvas(root, 0);
    auto* r1 = With<SpriteRenderer>(Node("R1", root), 5);
    GameObject* incA = Node("IncA", root);
    Canvas* cA = AddCanvas(incA, 2);  // on the sorter's own object: no base of its own
    AddInc(incA, 10);
    auto* rA = With<SpriteRenderer>(Node("RA", incA), 3);  // renderers stay with the root sorter
    // Groups follow the increment sorter while renderers do not: 10 + 4 puts this one at 14, and
    // the renderer above stays at its authored 3.
    auto* gA = With<SortingGroup>(Node("GA", incA), 4);
    GameObject* incB = Node("IncB", incA);
    Canvas* cB = AddCanvas(incB, 0);
    auto* mB = incB->AddComponent<SpriteMask>();
    // Both mask orders must move by the same amount: 0 and 5 become 15 and 20, so the masked range
    // stays 5 wide.
    mB->SetBackSortingOrder(0);
    mB->SetFrontSortingOrder(5);
    AddInc(incB, 1);
    GameObject* incC = Node("IncC", incB);  // no canvas or group: passes its base on
    AddInc(incC, 2);
    GameObject* incD = Node("IncD", incC);
    // Ends 18 above the root: 15 from IncB's canvas, 2 from IncC, 0 from IncD and the authored 1.
    // The front order of IncB's mask, 20, does not count as the highest order of the parent.
    Canvas* cD = AddCanvas(incD, 1);
    AddInc(incD, 0);
    Canvas* cP = AddCanvas(Node("Plain", root), 7);
    GameObject* grp = Node("Grp", root);
    auto* gG = With<SortingGroup>(grp, 20);
    GameObject* incE = Node("IncE", grp);  // base: the greater of the enclosing canvas and group
    AddInc(incE, 0);
    // The group's 20 beats the root canvas's 0 as the base, so offset 0 and authored 1 give 21.
    Canvas* cE = AddCanvas(Node("EC", incE), 1);

    auto* sorter = root->AddComponent<WindowChildSorter>();
    sorter->LoadOrderables();
    root->SetActive(true);
    RunFrames(1);  // the increment sorters start

    struct Row {
        const char* what;
        // A getter instead of a value, because the order is read again after each depth change.
        std::function<int()> order;
        int offsetFromRoot;
    };
    const std::vector<Row> rows = {
        {"root canvas", [&] { return c0->sortingOrder(); }, 0},
        {"renderer", [&] { return r1->sortingOrder(); }, 5},
        {"canvas on an increment sorter's own object", [&] { return cA->sortingOrder(); }, 12},
        {"renderer under an increment sorter", [&] { return rA->sortingOrder(); }, 3},
        {"group of the outer increment sorter", [&] { return gA->sortingOrder(); }, 14},
        {"nested sorter: above the parent's highest order plus its offset", [&] { return cB->sortingOrder(); }, 15},
        {"mask back order", [&] { return mB->backSortingOrder(); }, 15},
        {"mask front order keeps the range width", [&] { return mB->frontSortingOrder(); }, 20},
        {"canvas below a sorter without canvases", [&] { return cD->sortingOrder(); }, 18},
        {"canvas without increment sorter", [&] { return cP->sortingOrder(); }, 7},
        {"group", [&] { return gG->sortingOrder(); }, 20},
        {"canvas based on the enclosing group", [&] { return cE->sortingOrder(); }, 21},
    };
    // Going up and back down shows that each pass starts from the recorded orders: the first
    // renderer reads 1005, 3005 and 1005 again. Adding to the current order would drift.
    for (int depth : {1000, 3000, 1000}) {
        sorter->SetDepthImpl(depth);
        for (const Row& r : rows) EXPECT_EQ(r.order(), depth + r.offsetFromRoot) << r.what << " at " << depth;
    }
    EXPECT_TRUE(c0->overrideSorting());
    EXPECT_TRUE(cD->overrideSorting());
    // The deepest sorter holding a canvas applies it: the outer ones were cut when the tree froze.
    auto* a = incA->GetComponent<ChildIncrementSorter>();
    auto* b = incB->GetComponent<ChildIncrementSorter>();
    EXPECT_TRUE(a->isFreezed && b->isFreezed);
    auto has = [](const std::vector<Canvas*>& v, Canvas* c) { return std::find(v.begin(), v.end(), c) != v.end(); };
    // If an outer sorter kept a canvas that a nested one also holds, both would write its order
    // and the result would depend on which ran last.
    EXPECT_FALSE(has(a->IncCanvases(), cB));
    EXPECT_FALSE(has(b->IncCanvases(), cD));
    EXPECT_TRUE(has(b->IncCanvases(), cB));
    // Orders are 16 bits.
    sorter->SetDepthImpl(32760);
    EXPECT_EQ(r1->sortingOrder(), 32765);
    // 32760 + 21 is 32781, above the 16-bit maximum, so the order stops at 32767 and does not wrap
    // to a negative one.
    EXPECT_EQ(cE->sortingOrder(), 32767);
}

TEST_F(ChildSorterTest, CullingDestroyedEntriesDuplicatesAndAutoSorters) {
    GameObject* root = Node("Root", nullptr);
    Canvas* c0 = AddCanvas(root, 0);
    auto* r1 = With<SpriteRenderer>(Node("Spark", root), 2);
    auto* r2 = With<SpriteRenderer>(Node("Other", root), 1);
    auto* sorter = root->AddComponent<WindowChildSorter>();
    sorter->LoadOrderables();
    {
        LogCapture log;
        // This runs before the first depth change, while the components still carry their authored
        // orders.
        sorter->LoadOrderables();  // a second recording overwrites and reports every entry
        EXPECT_TRUE(log.Contains("Duplicated canvas: Root (Canvas)", LogType::Error));
        EXPECT_TRUE(log.Contains("Duplicated Renderer: Spark (SpriteRenderer)", LogType::Error));
    }
    sorter->SetDepthImpl(500);
    sorter->Cull(true);
    EXPECT_FALSE(c0->enabled());
    EXPECT_FALSE(r1->enabled());
    // A destroyed renderer leaves the maps at the next pass, silently.
    Object::DestroyImmediate(r2->gameObject());
    LogCapture log;
    // The pass has to step over the destroyed renderer and still reach the other one: 700 + 2
    // gives 702.
    sorter->SetDepthImpl(700);
    EXPECT_EQ(sorter->Renderers().size(), 1u);
    EXPECT_EQ(r1->sortingOrder(), 702);
    EXPECT_EQ(log.Count(LogType::Error), 0u);

    // A sub-template with an auto sorter joins the culled window: sorted when it starts, enabled until the
    // next change of the window's cull state.
    GameObject* item = Node("Item", nullptr);
    // Inactive until it hangs under the root, so that the auto sorter finds the window's sorter
    // above it when it starts.
    item->SetActive(false);
    Canvas* ic = AddCanvas(item, 3);
    item->AddComponent<ChildAutoSorter>();
    item->transform()->SetParent(root->transform(), false);
    item->SetActive(true);
    RunFrames(1);
    // The sorter was given depth 700 before the item joined, and the item still gets 700 + 3
    // without another SetDepthImpl.
    EXPECT_EQ(ic->sortingOrder(), 703);
    EXPECT_TRUE(ic->enabled());
    // The window is culled already, so only a change to false and back reaches the new canvas.
    sorter->Cull(false);
    sorter->Cull(true);
    EXPECT_FALSE(ic->enabled());
    EXPECT_EQ(sorter->ChildSorters().size(), 1u);
    // Destroying the item is enough to remove its entry; the test makes no unload call for it.
    Object::DestroyImmediate(item);
    EXPECT_TRUE(sorter->ChildSorters().empty());
    LogCapture nulls;
    // Null is reported as an error in both directions and otherwise ignored.
    sorter->LoadChildSorter(nullptr);
    sorter->UnloadChildSorter(nullptr);
    EXPECT_TRUE(nulls.Contains("load sorter is null", LogType::Error));
    EXPECT_TRUE(nulls.Contains("unload sorter is null", LogType::Error));
}

}  // namespace
