// The window's show and hide sequences with a real script class: hooks, timed and tween hides, preconditions.
#include "WindowFixture.h"
#include "platform/anim/TweenAnimation.h"
#include "platform/render/CommandBuffer.h"

using namespace WinTest;
using Tarvik::BaseWindow;

namespace {

// Template fields that attach the probe script, whose hook calls the tests read back through
// Hooks().
const char* kProbe = R"("mLuaCode":{"asset":"Lua/Probe.lua"})";

// Drives windows through show and hide and compares the script hooks with the expected sequence.
// Hooks() returns what was logged since its last call and empties the log, so a bare call discards
// the hooks of the setup steps.
class LifecycleTest : public WindowFixture {
protected:
    // Registers the templates, then boots. SelfHide hides itself from its own OnShow; Tw refers by
    // id 9 to a tween on its child Body, which does not play by itself and so runs only when the
    // hide starts it.
    void Boot2() {
        AddFile("Lua/SelfHide.lua.txt", "---@class SelfHide\nSelfHide = {}\nfunction SelfHide:OnShow() self.this:Hide() end\n");
        AddWindow("UIWindow/P", Window("P", std::string(kProbe) + R"(,"needEnterAnim":false)"));
        AddWindow("UIWindow/Anim", Window("Anim", std::string(kProbe) + R"(,"needEnterAnim":false,"needHideAnim":true)"));
        AddWindow("UIWindow/SelfHide", Window("SelfHide", R"("mLuaCode":{"asset":"Lua/SelfHide.lua"},"hideLobby":true)"));
        AddWindow("UIWindow/Odd", Window("Odd", std::string(kProbe) + R"(,"needEnterAnim":false,"tag":"NotANormalWindow")"));
        AddWindow("UIWindow/Tw", Window("Tw", std::string(kProbe) + R"(,"needEnterAnim":false,"useHideTween":true,"hideTween":{"ref":9})",
                                        R"({"id":8,"name":"Body","transform":{"rect":true},"components":[)"
                                        R"({"id":9,"type":"Engine.TweenAnimation","fields":{"kind":"Scale","endValue":[2,2,2,0],)"
                                        R"("duration":0.5,"autoPlay":false}}]})"));
        Boot();
    }
};

TEST_F(LifecycleTest, HooksRunInOrderAndAShownWindowShowsAgain) {
    Boot2();
    BaseWindow* p = Get("P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Hooks(), "P.Awake P.OnEnable ");
    EXPECT_FALSE(p->gameObject()->activeSelf());  // a fresh instance starts hidden
    // The background is not among the root sorter's entries.
    ASSERT_TRUE(p->goBG);
    EXPECT_EQ(p->GetWindowRootSorter()->OrderOf(p->goBG->GetComponent<Engine::Canvas>()), nullptr);
    EXPECT_NE(p->GetWindowRootSorter()->OrderOf(p->GetComponent<Engine::Canvas>()), nullptr);
    p->Show();
    EXPECT_EQ(Hooks(), "P.BeforeShow P.OnEnable P.OnAfterPushWindow P.OnShow ");
    EXPECT_TRUE(p->IsShowing() && p->IsActive());
    EXPECT_EQ(wm->m_LastWindow.get(), p);
    p->Show();
    // No OnEnable this time, because the object is active already; the other show hooks run again.
    EXPECT_EQ(Hooks(), "P.BeforeShow P.OnAfterPushWindow P.OnShow ");
    // The second show must not put the window on its stack twice.
    EXPECT_EQ(wm->GetActiveWindows().size(), 1u);
    p->Hide();
    EXPECT_EQ(Hooks(), "P.BeforeHide P.OnHide ");
    EXPECT_FALSE(p->IsShowing() || p->IsActive() || p->mIsHiding);
    EXPECT_TRUE(wm->GetActiveWindows().empty());
    // Hiding a hidden window runs the hide again; the sorter reports the window it does not hold.
    Engine::LogCapture log;
    p->Hide();
    EXPECT_EQ(Hooks(), "P.BeforeHide P.OnHide ");
    EXPECT_TRUE(log.Contains("window没有显示:P(Clone)", Engine::LogType::Error));
}

TEST_F(LifecycleTest, TimedHideWaitsForTheClipAndAShowCancelsIt) {
    Boot2();
    BaseWindow* w = ShowNow("Anim");
    Hooks();
    w->Hide();
    // During the timed hide the window no longer counts as showing, but its object stays active so
    // that the clip can be seen.
    EXPECT_TRUE(w->mIsHiding && w->IsActive() && !w->IsShowing());
    RunFrames(24);  // 0.4 s of the 0.5 s default clip
    EXPECT_TRUE(w->IsActive());
    w->Show();
    EXPECT_FALSE(w->mIsHiding);
    // 24 + 12 frames are 0.6 s since the hide began, past the 0.5 s clip, so a timer that was not
    // cancelled would have switched the window off by now.
    RunFrames(12);
    EXPECT_TRUE(w->IsActive() && w->IsShowing());
    // The cancelled hide left no hook behind: BeforeHide runs together with OnHide when the hide
    // finishes, not when Hide is called.
    EXPECT_EQ(Hooks(), "Anim.BeforeShow Anim.OnAfterPushWindow Anim.OnShow ");
    w->Hide();
    // At 60 frames a second 29 frames are about 0.48 s, just short of the clip; two more make 0.52
    // s.
    RunFrames(29);
    EXPECT_TRUE(w->IsActive());
    RunFrames(2);
    EXPECT_FALSE(w->IsActive());
    EXPECT_EQ(Hooks(), "Anim.BeforeHide Anim.OnHide ");
    // Inactive in the hierarchy (its layer switched off): the hide finishes at once.
    w->Show();
    wm->GetSorter()->GetWindowLayer(w->windowType)->gameObject()->SetActive(false);
    Hooks();
    w->Hide();
    EXPECT_EQ(Hooks(), "Anim.BeforeHide Anim.OnHide ");
    EXPECT_FALSE(w->mIsHiding);
}

TEST_F(LifecycleTest, ARestartedHideTweenFinishesTheHideOnceWhenItCompletes) {
    Boot2();
    BaseWindow* w = ShowNow("Tw");
    ASSERT_TRUE(w->hideTween);
    // The template gives the tween no id, so this one is set by the window's code.
    EXPECT_EQ(w->hideTween->id(), "hideTween");
    Hooks();
    w->Hide();
    EXPECT_TRUE(w->mIsHiding && w->IsActive());
    RunFrames(20);
    EXPECT_TRUE(w->IsActive());
    // After 20 of its 30 frames the tween is well on its way to scale 2, which shows that the hide
    // really started it.
    EXPECT_GT(w->hideTween->gameObject()->transform()->localScale().x, 1.2f);
    RunFrames(20);
    EXPECT_FALSE(w->IsActive());
    EXPECT_FALSE(w->mIsHiding);
    EXPECT_EQ(Hooks(), "Tw.BeforeHide Tw.OnHide ");
    // The tween completing again (restarted by other code) finishes nothing more.
    w->hideTween->Restart();
    // 40 frames cover the whole 0.5 s replay, so a second completion would have shown up in the
    // hooks.
    RunFrames(40);
    EXPECT_EQ(Hooks(), "");
}

TEST_F(LifecycleTest, AFailedPreconditionStopsTheShowAndPopsAShownWindow) {
    Boot2();
    BaseWindow* p = Get("P");
    BaseWindow* q = ShowNow("Anim");
    Hooks();
    Run(R"(local w = wm:FindWindow("P") w.ShowPrecondition = false w:Show())");
    // The precondition is checked after BeforeShow, so that hook still runs and no later one does.
    EXPECT_EQ(Hooks(), "P.BeforeShow ");
    EXPECT_FALSE(p->IsActive() || p->IsShowing());
    // A shown window whose precondition fails at enable leaves its stack instead of culling from it hidden.
    p->SetShowPrecondition(true);
    p->Show();
    p->mBlockBehind = true;
    // The flag was set after the first push; showing again makes the stack apply it and cull the
    // window below.
    p->Show();
    EXPECT_TRUE(Culled(q));
    p->SetShowPrecondition(false);
    // Switching the object off and on enters the enable step without a call to Show, and the
    // precondition is checked there too.
    p->gameObject()->SetActive(false);
    p->gameObject()->SetActive(true);
    EXPECT_FALSE(p->IsActive() || p->IsShowing());
    EXPECT_FALSE(Culled(q));
    EXPECT_EQ(wm->GetActiveWindows(), std::vector<BaseWindow*>{q});
}

TEST_F(LifecycleTest, AWindowHidingItselfInOnShowEndsHiddenWithoutCapture) {
    Boot2();
    BaseWindow* w = ShowNow("SelfHide");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->IsActive() || w->IsShowing());
    EXPECT_FALSE(wm->isBlur);
    EXPECT_EQ(cam->commandBufferCount(), 0);
    // Two frames are what a backdrop capture and its late push would take, so a leftover push
    // would be visible here.
    RunFrames(2);
    EXPECT_TRUE(wm->GetActiveWindows().empty());
}

TEST_F(LifecycleTest, NotANormalWindowIsNeverTheLastWindow) {
    Boot2();
    BaseWindow* p = ShowNow("P");
    ShowNow("Odd");
    EXPECT_EQ(wm->m_LastWindow.get(), p);
    wm->HideLastWindow();
    EXPECT_FALSE(p->IsShowing());
    EXPECT_TRUE(wm->FindWindow("Odd")->IsShowing());
    Hooks();
    // Unlike a direct Hide on a hidden window, which runs the hide hooks again, this does nothing.
    wm->HideLastWindow();  // the last window is hidden already
    EXPECT_EQ(Hooks(), "");
}

}  // namespace

namespace {

TEST_F(LifecycleTest, AScriptablePipelineTurnsTheLobbyBackdropOff) {
    AddWindow("UIWindow/Lobbyish", Window("Lobbyish", R"("needEnterAnim":false,"hideLobby":true)"));
    Boot();
    Engine::TextAsset pipeline("pipeline", "");
    // Set before the window is created. The setting is global and points to a local object, so it
    // has to be reset before the test ends.
    Engine::QualitySettings::SetRenderPipeline(&pipeline);
    BaseWindow* w = ShowNow("Lobbyish");
    // The template asked for the backdrop; with a pipeline present the flag is cleared on the
    // instance, so the window is pushed at once without waiting for a capture.
    EXPECT_FALSE(w->hideLobby);
    EXPECT_FALSE(wm->isBlur);
    EXPECT_EQ(cam->commandBufferCount(), 0);
    EXPECT_EQ(wm->GetActiveWindows(), std::vector<BaseWindow*>{w});
    Engine::QualitySettings::SetRenderPipeline(nullptr);
}

}  // namespace
