// Windows that mirror script classes: the replay precondition, the server time of a show, the open reason,
// the percent wait window and the version label.
#include <cstdint>

#include "HUD/TarvikMain/LuaBaseWindow.h"
#include "HUD/TarvikMain/UIVersionLabel.h"
#include "HUD/TarvikMain/UIWaitWindow.h"
#include "ScriptWindowsFixture.h"
#include "platform/ui/RichTextLabel.h"

using namespace WinTest;
using Tarvik::Main::Lua::LuaBaseWindow;
using Tarvik::Main::Lua::UIVersionLabel;
using Tarvik::Main::Lua::UIWaitWindow;

namespace {

// Checks window classes written in C++ that lean on services living in Lua. A show first asks
// whether a replay is running and, if not, stores the server time; hiding clears the open reason
// before the script hook runs. The fixture adds the windows, boots and then defines those
// services, which single tests replace to steer the answers. The wait window draws its step from a
// static seed source, so tests set that before showing it. The version label, which reads script
// data too, closes the set.
class MirroredWindows : public ScriptWindowsFixture {
protected:
    // Call it first in each test. The Reason script stores the open reason it sees while hiding,
    // which lets a test observe the order inside Hide.
    void BootWindows() {
        AddFile("Lua/Reason.lua.txt", R"(---@class Reason
Reason = {}
function Reason:OnHide() reasonInOnHide = self.this:GetOpenReason() end
)");
        const std::string plain = R"("needBG":false,"needEnterAnim":false)";
        AddWindow("UIWindow/Mirror", Window("Mirror", R"("mLuaCode":{"asset":"Lua/Reason.lua"},)" + plain, "",
                                            "Tarvik.Main.Lua.LuaBaseWindow"));
        // The reference 9 in the window's fields points at the label component with id 9 in the
        // child object, so lablePercent is filled when the window is built.
        AddWindow("UIWindow/UIWaitWindow/UIWaitWindow",
                  Window("UIWaitWindow", plain + R"(,"lablePercent":{"ref":9})",
                         R"({"id":8,"name":"Percent","transform":{"rect":true},"components":[)"
                         R"({"id":9,"type":"Engine.UI.RtlRichTextLabel"}]})",
                         "Tarvik.Main.Lua.UIWaitWindow"));
        Boot();
        DefineServices();
    }
    // Returns a marker for an unset label, so a broken reference fails as a readable mismatch and
    // not as a null access.
    static std::string Label(UIWaitWindow* w) { return w->lablePercent ? w->lablePercent->text() : "<none>"; }
    // Tries seeds upward from 0 and returns the first that maps to the step. The step must be one
    // that StepFromSeed can produce, or the search does not end.
    static std::uint32_t SeedFor(int step) {
        for (std::uint32_t s = 0;; ++s)
            if (UIWaitWindow::StepFromSeed(s) == step) return s;
    }
    // The seed source is static and would otherwise stay in force for the next test.
    void TearDown() override {
        UIWaitWindow::sSeedSource = nullptr;
        ScriptWindowsFixture::TearDown();
    }
};

TEST_F(MirroredWindows, ReplayRefusesTheShowAndLogsAtLevelTwo) {
    BootWindows();
    auto* w = dynamic_cast<LuaBaseWindow*>(Get("Mirror"));
    ASSERT_NE(w, nullptr);
    // Clearing calls drops whatever was counted during boot, so the numbers below belong to one
    // show.
    Run("CmdIOLayerGame.replaying = true calls = {}");
    w->Show();
    EXPECT_FALSE(w->IsShowing() || w->gameObject()->activeSelf());
    // The part after @ is the log level, and the name is that of the instantiated object, hence
    // "(Clone)".
    EXPECT_EQ(Lua().Eval<std::string>("return table.concat(Util.logs, '|')", "test"), "阻止窗口显示Mirror(Clone)@2");
    EXPECT_EQ(Calls("IsReplay"), 1);  // asked once per show
    // The replay question comes first, and a refusal ends the show before the time is asked for.
    EXPECT_EQ(Calls("TimestampServerTime"), 0);

    // Not replaying: shown, the server time kept at full precision, still one question per show.
    Run("CmdIOLayerGame.replaying = false calls = {}");
    w->Show();
    EXPECT_TRUE(w->IsShowing() && w->gameObject()->activeSelf());
    // The fraction is the point: a float moves in steps of 128 at this size and would lose the
    // .75, so the value has to stay a double all the way.
    EXPECT_EQ(w->mOpenTimestamp, 1766707200.75);
    EXPECT_EQ(Calls("IsReplay"), 1);
    EXPECT_EQ(Calls("TimestampServerTime"), 1);
    // Reads the same field from the script side, where the fraction must survive as well.
    EXPECT_EQ(Lua().Eval<double>("return wm:FindWindow('Mirror').mOpenTimestamp", "test"), 1766707200.75);

    // Services reached through metatables answer the same.
    w->Hide();
    Run("CmdIOLayerGame = setmetatable({}, { __index = { IsReplay = function() return true end } })");
    w->Show();
    EXPECT_FALSE(w->IsShowing());
    Run("CmdIOLayerGame = { IsReplay = function() return false end }"
        "TimeUtil = setmetatable({}, { __index = { TimestampServerTime = function() return 5.5 end } })");
    w->Show();
    EXPECT_TRUE(w->IsShowing());
    EXPECT_EQ(w->mOpenTimestamp, 5.5);
    // A server time that is no number is an error of the show.
    w->Hide();
    Run("TimeUtil = { TimestampServerTime = function() return 'soon' end }");
    // The replay check answers false here, so the show gets as far as the time and fails on
    // converting 'soon'.
    EXPECT_THROW(w->Show(), Engine::Lua::LuaError);
}

// Each show reads the services again: a member replaced on the same table, one found only through a metatable, a
// new table and a member answering nothing all count at the next show.
TEST_F(MirroredWindows, EachShowReadsTheServicesAgain) {
    BootWindows();
    auto* w = dynamic_cast<LuaBaseWindow*>(Get("Mirror"));
    ASSERT_NE(w, nullptr);
    // The rows build on each other, since a setup changes only what it names: the last row still
    // expects 7 because TimeUtil was replaced two rows earlier. An answer of 1 counts as replaying
    // and no answer as not replaying. A refused show expects time 0.
    const struct Case {
        const char* setup;
        bool shown;
        double time;
    } cases[] = {
        {"", true, 1766707200.75},
        {"CmdIOLayerGame.IsReplay = function() return true end", false, 0},
        {"CmdIOLayerGame.IsReplay = function() return false end", true, 1766707200.75},
        {"CmdIOLayerGame.IsReplay = nil setmetatable(CmdIOLayerGame, { __index = { IsReplay = function() return 1 end } })",
         false, 0},
        {"CmdIOLayerGame = { IsReplay = function() end }", true, 1766707200.75},
        {"TimeUtil.TimestampServerTime = function() return 42 end", true, 42},
        {"TimeUtil = { TimestampServerTime = function() return 7 end }", true, 7},
        {"CmdIOLayerGame = nil setmetatable(_G, { __index = { CmdIOLayerGame = { IsReplay = function() return true end } } })",
         false, 0},
        {"setmetatable(_G, nil) CmdIOLayerGame = { IsReplay = function() return false end }", true, 7},
    };
    // Shown by the host and from inside a script.
    for (bool fromScript : {false, true}) {
        // Starts the second pass from the same services, as the first one leaves its own
        // replacements behind.
        DefineServices();
        for (const auto& c : cases) {
            Run(c.setup);
            // Without this a refused show would still display the time of the row before.
            w->mOpenTimestamp = 0;
            if (fromScript) Run("wm:FindWindow('Mirror'):Show()");
            else w->Show();
            EXPECT_EQ(w->IsShowing(), c.shown) << c.setup << (fromScript ? " (script)" : "");
            EXPECT_EQ(w->mOpenTimestamp, c.time) << c.setup << (fromScript ? " (script)" : "");
            // Hidden again so that the next row begins with a real show.
            if (w->IsShowing()) w->Hide();
        }
    }
}

TEST_F(MirroredWindows, HideResetsTheReasonBeforeTheScriptRuns) {
    BootWindows();
    auto* w = dynamic_cast<LuaBaseWindow*>(ShowNow("Mirror"));
    ASSERT_NE(w, nullptr);
    // With 7 set first, a reset that came after the hook would leave 7 in reasonInOnHide instead
    // of 0.
    Run("wm:FindWindow('Mirror'):SetOpenReason(7)");
    EXPECT_EQ(w->GetOpenReason(), 7);
    w->Hide();
    EXPECT_EQ(Lua().Eval<int>("return reasonInOnHide", "test"), 0);
    EXPECT_EQ(w->GetOpenReason(), 0);
}

TEST_F(MirroredWindows, ScaleNamesAndMissingServices) {
    BootWindows();
    auto* w = dynamic_cast<LuaBaseWindow*>(Get("Mirror"));
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* setup;
        float scale;
    } cases[] = {{"Util.horizontal = true", 1.f}, {"Util.horizontal = false", 0.7f}};
    // The flag alone picks the scale, and it applies to all three axes: 1 when horizontal, 0.7
    // otherwise.
    for (const auto& c : cases) {
        Run(c.setup);
        const auto s = Lua().Eval<Engine::Vector3>("return wm:FindWindow('Mirror'):GetScale()", "test");
        EXPECT_FLOAT_EQ(s.x, c.scale) << c.setup;
        EXPECT_FLOAT_EQ(s.y, c.scale) << c.setup;
        EXPECT_FLOAT_EQ(s.z, c.scale) << c.setup;
    }
    // The mirror gives "BaseWindow" both as its own name and as its base, while the wait window
    // below names LuaBaseWindow as its base.
    EXPECT_EQ(Lua().Eval<std::string>("local m = wm:FindWindow('Mirror') return m:GetClassName() .. '/' .. m:GetBaseName()",
                                      "test"),
              "BaseWindow/BaseWindow");
    auto* wait = dynamic_cast<UIWaitWindow*>(Get("UIWaitWindow/UIWaitWindow"));
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->GetBaseName(), "LuaBaseWindow");

    // A missing global or member reaches the caller as "no such function <member>".
    const std::pair<const char*, const char*> missing[] = {
        {"CmdIOLayerGame = nil", "no such function IsReplay"},
        {"CmdIOLayerGame = { IsReplay = 3 }", "no such function IsReplay"},
        {"CmdIOLayerGame = 3", "cannot convert number to ICmdIOLayerGame"},
    };
    for (auto [setup, message] : missing) {
        Run(setup);
        // pcall turns the error into text that can be searched. A show that succeeds returns 'ok',
        // which matches none of the messages.
        const auto err = Lua().Eval<std::string>(
            "local ok, e = pcall(function() wm:FindWindow('Mirror'):Show() end) return ok and 'ok' or tostring(e)", "test");
        EXPECT_NE(err.find(message), std::string::npos) << setup << ": " << err;
    }
}

TEST_F(MirroredWindows, DirectOpenShowsThroughTheScriptManager) {
    BootWindows();
    // Only the script manager calls Show here, so a visible window proves that the request went
    // through it. It also notes that no callback was passed.
    Run(R"(
mgr = {}
function mgr:CoShowWindowAsync(win, cb) shownBy = win cbGiven = cb ~= nil win:Show() end
Host.Tarvik.Main.Lua.LuaBaseWindow.OnDirectOpen(mgr, wm:GetWindowSync('Mirror'))
)");
    EXPECT_TRUE(Lua().Eval<bool>("return shownBy == wm:FindWindow('Mirror') and not cbGiven", "test"));
    EXPECT_TRUE(Get("Mirror")->IsShowing());
}

TEST_F(MirroredWindows, WaitWindowClimbsByItsStepAndShowsHundredWhenHidden) {
    BootWindows();
    // The percentage is held at 99 while the window is open: with step 20 it goes from 80 to 99
    // and not to 100, with step 10 from 90 to 99.
    struct Case {
        int step;
        std::vector<std::string> shown;
    } cases[] = {
        {20, {"0%", "20%", "40%", "60%", "80%", "99%"}},
        {10, {"0%", "10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "99%"}},
    };
    for (const auto& c : cases) {
        const std::uint32_t seed = SeedFor(c.step);
        // Set before the window is shown, so that the routine started by the show gets the wanted
        // step. The seed is captured by value because the function outlives this line.
        UIWaitWindow::sSeedSource = [seed] { return seed; };
        auto* w = dynamic_cast<UIWaitWindow*>(ShowNow("UIWaitWindow/UIWaitWindow"));
        ASSERT_NE(w, nullptr);
        // The label is read before any further frame, so the list must begin with the "0%" set by
        // the show itself.
        std::vector<std::string> seen{Label(w)};
        // Thirty frames of 0.1 s are enough for the ten changes of the slower case. Only changes
        // are kept, so the list does not depend on how many frames a value stays.
        for (int i = 0; i < 30; ++i) {
            RunFrames(1, 0.1);
            if (Label(w) != seen.back()) seen.push_back(Label(w));
        }
        EXPECT_EQ(seen, c.shown) << "step " << c.step;
        EXPECT_EQ(w->mPercent, 99.f);
        w->Hide();
        // Hiding writes 100% whatever the count had reached, and the routine's handle is no longer
        // valid afterwards.
        EXPECT_EQ(Label(w), "100%");
        EXPECT_FALSE(w->mCor.IsValid());
    }
    // Hidden midway: the routine stops and 100% stays.
    UIWaitWindow::sSeedSource = [] { return SeedFor(10); };
    auto* w = dynamic_cast<UIWaitWindow*>(ShowNow("UIWaitWindow/UIWaitWindow"));
    // Three short frames leave the climb unfinished.
    RunFrames(3, 0.1);
    w->Hide();
    // A routine that was still alive would overwrite the 100% during these frames and carry
    // mPercent on towards 99.
    RunFrames(10, 0.1);
    EXPECT_EQ(Label(w), "100%");
    EXPECT_LT(w->mPercent, 99.f);
}

TEST_F(MirroredWindows, VersionLabelReadsAppResourceAndPackage) {
    BootWindows();
    // The second pass leaves the label reference empty: the component must cope with that, and the
    // text beside it stays blank.
    for (bool withLabel : {true, false}) {
        auto* go = Engine::GameObject::Create("Version");
        // Kept inactive until the reference is set, so the component does not start without it.
        go->SetActive(false);
        auto* text = go->AddComponent<Engine::RichTextLabel>();
        auto* label = go->AddComponent<UIVersionLabel>();
        if (withLabel) label->text = Engine::Ref<Engine::RichTextLabel>(text);
        go->SetActive(true);
        RunFrames(1);
        EXPECT_EQ(text->text(), withLabel ? "V12.3.Default" : "");
    }
    EXPECT_EQ(UIVersionLabel::VersionText(), "V12.3.Default");
    // The version text needs this script global, and its absence surfaces as a Lua error instead
    // of a partial text.
    Run("Configs = nil");
    EXPECT_THROW(UIVersionLabel::VersionText(), Engine::Lua::LuaError);
}

}  // namespace
