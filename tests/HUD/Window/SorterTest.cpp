// Window stacks and the depth pass: root depths, culling and backgrounds per window, and what they draw.
#include <map>

#include "WindowFixture.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Image.h"

using namespace WinTest;
using Tarvik::BaseWindow;

namespace {

// One window of a depth case. The letter in name becomes the object's name and, behind a case
// prefix, the end of its path; bg takes one of three words that Fields turns into JSON.
struct Spec {
    const char* name;
    const char* type;
    bool block;
    const char* bg;  // "none", "opaque", "clear"
};

// Gives a comma-separated field list without outer braces, because Window puts it inside braces of
// its own. Just "none" and "clear" add a background field; "opaque", like any other word, leaves
// both background fields at their defaults. {"A", "Normal", true, "opaque"} ends with
// "windowType":"Normal","mBlockBehind":true and says nothing of a background.
std::string Fields(const Spec& s) {
    std::string f = std::string(R"("mLuaCode":{"asset":"Lua/Probe.lua"},"needEnterAnim":false,"windowType":")") + s.type + "\"";
    if (s.block) f += R"(,"mBlockBehind":true)";
    if (std::string(s.bg) == "none") f += R"(,"needBG":false)";
    if (std::string(s.bg) == "clear") f += R"(,"transprentBG":true)";
    return f;
}

// What a window must report after the last step. Culling and background are separate flags, since
// a culled window may still have its background active.
struct Want {
    int depth;
    bool culled;
    bool bg;
};

// The steps run in order and want is compared once, after the last of them. A window that the
// steps hid must be left out of want, because each entry there has to be showing. An empty title
// carries on the case before it; the trace adds the case number, so a failure can still be placed.
struct DepthCase {
    const char* title;
    std::vector<Spec> windows;
    std::vector<std::string> steps;  // "+X" shows X, "-X" hides it, "!X" makes it block behind and re-sorts
    std::map<std::string, Want> want;
};

class SorterTest : public WindowFixture {};

// Depth follows rank from the top: the top window gets 19800 and each one below it 200 less. In
// the first case A and B are both Normal and A was shown later, so the order is T, A, B at 19800,
// 19600, 19400. A blocks, which culls B. T's clear background does not end the run of shown
// backgrounds, A's opaque one does, so B's is hidden.
TEST_F(SorterTest, DepthPassGivesBandsCullsAndBackgrounds) {
    const std::vector<DepthCase> cases = {
        {"a blocker culls what is under it and hides the shared background; a clear top shows its own",
         {{"T", "Topmost", false, "clear"}, {"A", "Normal", true, "opaque"}, {"B", "Normal", false, "opaque"}},
         {"+B", "+A", "+T"},
         {{"T", {19800, false, true}}, {"A", {19600, false, true}}, {"B", {19400, true, false}}}},
        {"culled windows keep their background as it was",
         {{"T", "Topmost", false, "none"}, {"B", "Normal", false, "opaque"}, {"C", "Normal", false, "opaque"}},
         {"+B", "+C", "+T", "!T"},
         {{"T", {19800, false, false}}, {"C", {19600, true, true}}, {"B", {19400, true, false}}}},
        {"a topmost blocker culls every other window; its pop un-culls them",
         {{"N", "Normal", false, "none"}, {"H", "High", false, "none"}, {"X", "Topmost", true, "none"}},
         {"+N", "+H", "+X"},
         {{"X", {19800, false, false}}, {"H", {19600, true, false}}, {"N", {19400, true, false}}}},
        {"",
         {{"N", "Normal", false, "none"}, {"H", "High", false, "none"}, {"X", "Topmost", true, "none"}},
         {"+N", "+H", "+X", "-X"},
         {{"H", {19800, false, false}}, {"N", {19600, false, false}}}},
        {"a higher type is above a lower one whatever the push order",
         {{"L", "Lowest", false, "none"}, {"N", "Normal", false, "none"}, {"H", "High", false, "none"}},
         {"+H", "+N", "+L"},
         {{"H", {19800, false, false}}, {"N", {19600, false, false}}, {"L", {19400, false, false}}}},
        {"without an opaque background every background shows",
         {{"P", "Normal", false, "clear"}, {"Q", "Normal", false, "clear"}},
         {"+P", "+Q"},
         {{"Q", {19800, false, true}}, {"P", {19600, false, true}}}},
        {"backgrounds show down to the top-most opaque one; a clear one does not stop them",
         {{"P", "Normal", false, "opaque"}, {"Q", "Normal", false, "opaque"}, {"R", "Normal", false, "clear"}},
         {"+P", "+Q", "+R"},
         {{"R", {19800, false, true}}, {"Q", {19600, false, true}}, {"P", {19400, false, false}}}},
        {"showing a shown window moves it to the top",
         {{"P", "Normal", false, "none"}, {"Q", "Normal", false, "none"}},
         {"+P", "+Q", "+P"},
         {{"P", {19800, false, false}}, {"Q", {19600, false, false}}}},
    };
    // Every case gets windows of its own, under a case prefix.
    for (size_t c = 0; c < cases.size(); ++c)
        for (const Spec& s : cases[c].windows)
            AddWindow("UIWindow/C" + std::to_string(c) + "/C" + std::to_string(c) + s.name, Window(s.name, Fields(s)));
    // Packing happens in here, so the windows of every case have to be written before this call.
    Boot();
    for (size_t c = 0; c < cases.size(); ++c) {
        const DepthCase& k = cases[c];
        SCOPED_TRACE(std::string(k.title) + " (case " + std::to_string(c) + ")");
        // The prefix is both folder and start of the file name: window A of case 0 is "C0/C0A".
        // Letters can thus repeat from case to case without two cases sharing a window.
        auto name = [&](const std::string& n) { return "C" + std::to_string(c) + "/C" + std::to_string(c) + n; };
        for (const std::string& step : k.steps) {
            BaseWindow* w = Get(name(step.substr(1)));
            ASSERT_NE(w, nullptr);
            if (step[0] == '+') {
                w->Show();
            } else if (step[0] == '-') {
                w->Hide();
            } else {
                // Writing the field does not sort anything, so the sorter is run by hand. In the
                // second case the earlier steps left C's background on and B's off; this sort
                // culls both and must leave those two flags alone.
                w->mBlockBehind = true;
                wm->GetSorter()->SortWindow();
            }
        }
        for (const auto& [n, want] : k.want) {
            BaseWindow* w = wm->FindWindow(name(n));
            ASSERT_NE(w, nullptr) << n;
            EXPECT_TRUE(w->IsShowing()) << n;
            EXPECT_EQ(Depth(w), want.depth) << n;
            EXPECT_EQ(Culled(w), want.culled) << n;
            EXPECT_EQ(BGShown(w), want.bg) << n;
        }
        // All cases share one manager and its stacks. A window left showing here would take a rank
        // in the next case and could push the windows under it down by 200, so the stacks are
        // emptied and checked.
        for (BaseWindow* w : wm->GetActiveWindows()) {
            w->mBlockBehind = false;
            w->Hide();
        }
        EXPECT_TRUE(wm->GetActiveWindows().empty());
    }
}

// Ranks count from 0 at the top, so depth is 19800 - 200 * rank. With 101 windows, rank 99 lands
// on 0 and is still drawn, while rank 100 lands on -200 and is culled although no window here
// blocks.
TEST_F(SorterTest, TheHundredAndFirstWindowIsCulledAtMinus200) {
    AddWindow("UIWindow/W", Window("W", R"("needEnterAnim":false,"needBG":false)"));
    Boot();
    BaseWindow* first = Get("W");
    first->Show();
    std::vector<BaseWindow*> more;
    for (int i = 0; i < 100; ++i) {
        // The copies come straight from the package instead of through the manager's lookup by
        // name, so the test itself has the sorter put each one in its layer before it is shown.
        auto* go = Fs().GetDefaultDLC()->Instantiate<Engine::GameObject>("UIWindow/W", nullptr, nullptr);
        BaseWindow* w = go->GetComponent<BaseWindow>();
        wm->GetSorter()->SetWindowLayer(w);
        w->Show();
        more.push_back(w);
    }
    EXPECT_EQ(Depth(first), -200);
    EXPECT_TRUE(Culled(first));
    EXPECT_EQ(Depth(more[0]), 0);
    EXPECT_FALSE(Culled(more[0]));
    EXPECT_EQ(Depth(more.back()), 19800);
    // One window fewer moves the first from rank 100 to rank 99, back to depth 0, and that alone
    // ends its culling.
    more.back()->Hide();
    EXPECT_EQ(Depth(first), 0);
    EXPECT_FALSE(Culled(first));
}

TEST_F(SorterTest, CullingTouchesComponentsOnlyWhenTheCullStateChanges) {
    AddWindow("UIWindow/Low", Window("Low", R"("needEnterAnim":false,"needBG":false)",
                                     Box(10, "Panel", 0, 0, 8, 8, "1,0,0,1", R"(,{"id":12,"type":"Engine.Canvas"})")));
    AddWindow("UIWindow/Top", Window("Top", R"("needEnterAnim":false,"needBG":false,"windowType":"High")"));
    Boot();
    BaseWindow* low = ShowNow("Low");
    auto* panel = low->transform()->Find("Panel")->gameObject()->GetComponent<Engine::Canvas>();
    // A script switches the inner canvas off; re-sorts that leave the window visible do not switch it back.
    panel->SetEnabled(false);
    // Top does not block, so showing and hiding it moves Low from 19800 to 19600 and back without
    // a change of cull state. The inner canvas stays off, yet its order is still kept up to date,
    // as the 19800 below shows.
    BaseWindow* top = ShowNow("Top");
    top->Hide();
    EXPECT_FALSE(panel->enabled());
    EXPECT_EQ(panel->sortingOrder(), 19800);
    // Now Top blocks, so Low is culled on the show and un-culled on the hide. That second change
    // switches the inner canvas on again, and the script's own switch-off is lost.
    top->mBlockBehind = true;
    top->Show();
    EXPECT_TRUE(Culled(low));
    top->Hide();
    EXPECT_FALSE(Culled(low));
    EXPECT_TRUE(panel->enabled());
}

TEST_F(SorterTest, PoppingAWindowNotStackedLogsAndAChangedTypeStillLeavesItsStack) {
    AddWindow("UIWindow/P", Window("P", R"("needEnterAnim":false,"needBG":false)"));
    AddWindow("UIWindow/Q", Window("Q", R"("needEnterAnim":false,"needBG":false,"mBlockBehind":true)"));
    Boot();
    BaseWindow* p = ShowNow("P");
    BaseWindow* q = ShowNow("Q");
    EXPECT_TRUE(Culled(p));
    // A script changes the type while the window is shown: its hide still takes it off the stack.
    Run(R"(wm:FindWindow("Q").windowType = Host.EWindowType.Topmost)");
    EXPECT_EQ(q->windowType, EWindowType::Topmost);
    // Capture starts before the hide, so an error from looking in the Topmost stack, where Q was
    // never pushed, would be seen. The message is matched without a window name to catch it for
    // either window.
    Engine::LogCapture log;
    q->Hide();
    EXPECT_FALSE(log.Contains("window没有显示:", Engine::LogType::Error));
    EXPECT_FALSE(Culled(p));
    EXPECT_EQ(wm->GetActiveWindows(), std::vector<BaseWindow*>{p});
    // Q has already left its stack through Hide, so this direct pop finds nothing and must log an
    // error that names the window.
    wm->PopWindow(q);
    EXPECT_TRUE(log.Contains("window没有显示:Q", Engine::LogType::Error));
}

TEST_F(SorterTest, LayersAreStretchedChildrenNamedByTypeInTypeOrder) {
    Boot();
    Engine::Transform* root = wm->transform();
    // Fatal, because the loop below reads children 0 to 9 by index.
    ASSERT_EQ(root->childCount(), 10);
    const char* names[] = {"Lowest", "Bottom", "Low", "Normal", "High", "Above", "Top", "Topmost", "BlackScreen",
                           "VersionUpdate"};
    for (int i = 0; i < 10; ++i) {
        auto* rt = dynamic_cast<Engine::RectTransform*>(root->GetChild(i));
        ASSERT_NE(rt, nullptr);
        EXPECT_EQ(rt->gameObject()->name(), names[i]);
        EXPECT_EQ(rt->anchorMin(), Engine::Vector2(0, 0));
        EXPECT_EQ(rt->anchorMax(), Engine::Vector2(1, 1));
        EXPECT_EQ(rt->sizeDelta(), Engine::Vector2(0, 0));
        // The child index doubles as the enum value, so sibling order and type order must stay the
        // same: child 3 is "Normal" and is what the sorter returns for the type with value 3.
        EXPECT_EQ(wm->GetSorter()->GetWindowLayer(static_cast<EWindowType>(i)), rt);
    }
    // End is one past the last type and has no layer, so the lookup gives null.
    EXPECT_EQ(wm->GetSorter()->GetWindowLayer(EWindowType::End), nullptr);
}

TEST_F(SorterTest, TheTopWindowCoversTheLowerAndACulledOrDimmedWindowShowsSo) {
    AddWindow("UIWindow/Red", Window("Red", R"("needEnterAnim":false,"needBG":false)",
                                     Box(10, "Fill", 0, 0, 64, 32, "1,0,0,1")));
    AddWindow("UIWindow/Green", Window("Green", R"("needEnterAnim":false,"needBG":false)",
                                       Box(10, "Fill", 0, 0, 32, 32, "0,1,0,1")));
    AddWindow("UIWindow/Dim", Window("Dim", R"("needEnterAnim":false,"windowType":"High")",
                                     Box(10, "Fill", 0, 0, 16, 32, "0,0,1,1")));
    Boot();
    // Red fills all 64 columns and Green the left 32, so x = 10 tells which of them is on top,
    // while x = 50 can show Red alone.
    ShowNow("Green");
    ShowNow("Red");  // shown last: on top, covering green
    RunFrames(1);
    ExpectPx(10, 10, {255, 0, 0});
    // Showing Green again moves it above Red. It does not reach x = 50, where Red must still be
    // seen.
    BaseWindow* green = ShowNow("Green");
    RunFrames(1);
    ExpectPx(10, 10, {0, 255, 0});
    ExpectPx(50, 10, {255, 0, 0});
    // An opaque background dims everything below its window.
    ShowNow("Dim");
    // Dim's own box is 16 wide, so x = 8 is full blue. At x = 20 and x = 50 the lower windows show
    // through its background at about 10 of 255, roughly 4 percent of their colour.
    RunFrames(1);
    ExpectPx(8, 10, {0, 0, 255});
    ExpectPx(20, 10, {0, 10, 0}, 3);
    ExpectPx(50, 10, {10, 0, 0}, 3);
    // Dim has to go first, or its background would still darken the pixels checked next.
    wm->FindWindow("Dim")->Hide();
    // A blocking window culls the one below: it draws nothing.
    green->mBlockBehind = true;
    green->Show();
    // Red is culled now, so x = 50, which Green does not cover, falls back to the camera's black
    // clear colour.
    RunFrames(1);
    ExpectPx(10, 10, {0, 255, 0});
    ExpectPx(50, 10, {0, 0, 0});
}

}  // namespace

namespace {

TEST_F(SorterTest, RenderersInterleaveWithTheWindowsCanvasesByOrder) {
    // The authored orders are 0 for the root canvas, 1 for the quad added below and 2 for the
    // inner canvas. They interleave only if the sorter moves canvases and renderers by the same
    // base.
    AddWindow("UIWindow/Inter", Window("Inter", R"("needEnterAnim":false,"needBG":false)",
                                       Box(10, "Base", 0, 0, 64, 32, "1,0,0,1") + "," +
                                           Box(20, "Over", 0, 0, 28, 32, "0,1,0,1",
                                               R"(,{"id":22,"type":"Engine.Canvas","fields":{"sortingOrder":2}})")));
    Boot();
    BaseWindow* w = Get("Inter");
    // A quad renderer between the two canvases: authored order 1, over the pixels [24, 40) x [8, 24).
    auto* quad = Engine::GameObject::Create("Quad", w->transform());
    quad->transform()->SetLocalPosition({-8, -8, 0});
    quad->transform()->SetLocalScale({16, 16, 1});
    quad->AddComponent<Engine::MeshFilter>()->SetSharedMesh(Engine::Mesh::Quad());
    auto* r = quad->AddComponent<Engine::MeshRenderer>();
    Engine::Material blue(Engine::Shader::Find("Sprites/Default"));
    blue.SetColor("_Color", Engine::Color(0, 0, 1, 1));
    r->SetSharedMaterial(&blue);
    r->SetSortingOrder(1);
    // The quad joined the window after it was instantiated, so it is handed to the window's sorter
    // here, with its authored order already set. Show then gives it the base plus that order:
    // 19800 + 1 = 19801.
    w->GetWindowRootSorter()->LoadRenderer(r);
    w->Show();
    RunFrames(1);
    EXPECT_EQ(r->sortingOrder(), 19801);
    // The green box ends at x = 28 and the quad starts at x = 24, so the four points see green
    // over red, the quad over red, green over the quad where all three overlap, and red by itself.
    ExpectPx(10, 16, {0, 255, 0});   // the inner canvas at order 2
    ExpectPx(34, 12, {0, 0, 255});   // the renderer above the root canvas
    ExpectPx(26, 12, {0, 255, 0});   // the inner canvas above the renderer
    ExpectPx(50, 28, {255, 0, 0});   // the root canvas alone
}

}  // namespace
