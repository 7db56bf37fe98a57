// The update windows: the confirm window's modes, size text and buttons; the package-download window's
// smoothed bar and label; the shared progress bar; the number text of both.
#include <cmath>
#include <functional>
#include <optional>

#include "BaseFrame/GameStarter/HUr.h"
#include "BaseFrame/GameStarter/NumberFormat.h"
#include "BaseFrame/GameStarter/UnitFixture.h"
#include "platform/core/Time.h"
#include "platform/shell/MessageRouter.h"

using namespace Tarvik;
using Engine::GameObject;
using EConfirm = HUr::EConfirmUpdate;

namespace {

// The long long type matters for the larger cases: 3072 * kMiB is 3,221,225,472, past the range of
// a 32-bit int.
constexpr long long kMiB = 1048576;

// An updater that only counts its application-update navigations.
class CountingHUr : public HUr {
public:
    int navigations = 0;
    // Replaces the real navigation with a count, so the button tests need no shell, channel or
    // download address.
    void NaviToAppUpdate() override { ++navigations; }
};

// Localization is loaded before a test calls a mode setter, so the expected texts are the values
// from BootTexts() and not its keys. Each test gets its own window, with the root still hidden.
class ConfirmWindowTest : public GsTest::UnitFixture {
protected:
    void SetUp() override {
        UnitFixture::SetUp();
        InitLocalization();
        w = GsTest::MakeConfirmWindow();
    }
    GsTest::ConfirmWindow w;
};

// One mode of the window. set calls the setter under test; buttons is the comma-joined list in the
// fixed order of ActiveButtons().
struct ModeCase {
    const char* name;
    std::function<void(UIConfirmUpdateWindow&)> set;
    std::string buttons, text;
};

class ConfirmMode : public ConfirmWindowTest, public ::testing::WithParamInterface<ModeCase> {};

// Turns all five buttons on first, so a setter that switched on its own buttons and left the
// others as they were would fail. ActiveButtons() reads each button's own active flag, which is
// why the list can be checked while the root is hidden.
TEST_P(ConfirmMode, ShowsOnlyItsButtonsAndItsText) {
    w.window->ActivateBtns(true);
    EXPECT_EQ(w.ActiveButtons(), "force,ok,skip,updateApp,noPermission");
    GetParam().set(*w.window);
    EXPECT_EQ(w.ActiveButtons(), GetParam().buttons);
    EXPECT_EQ(w.text->text(), GetParam().text);
    EXPECT_FALSE(w.Shown());  // a mode setter does not show the window
}

// No default package is set here, so the resource modes show the smallest size, 0.01. Release
// information is appended straight after the question with no separator: "\n1. faster" brings its
// own line break and " notes" its own space. Empty information gives the same text as none. The
// no-permission text is passed through untouched, so its {1} stays in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfirmMode,
    ::testing::Values(
        ModeCase{"force_app", [](UIConfirmUpdateWindow& x) { x.SetShowForceAppUpdate(); }, "updateApp", "App too old"},
        ModeCase{"resource_forced", [](UIConfirmUpdateWindow& x) { x.SetShowForceUpdate(true, std::nullopt); }, "force",
                 "Update of 0.01MB?"},
        ModeCase{"resource_choice_with_info",
                 [](UIConfirmUpdateWindow& x) { x.SetShowForceUpdate(false, std::string("\n1. faster")); }, "ok,skip",
                 "Update of 0.01MB?\n1. faster"},
        ModeCase{"resource_empty_info", [](UIConfirmUpdateWindow& x) { x.SetShowForceUpdate(false, std::string()); },
                 "ok,skip", "Update of 0.01MB?"},
        ModeCase{"new_app", [](UIConfirmUpdateWindow& x) { x.SetShowNewAppNotice("1.2", std::nullopt); }, "ok,skip",
                 "New app 1.2?"},
        ModeCase{"new_app_with_info", [](UIConfirmUpdateWindow& x) { x.SetShowNewAppNotice("3.7", std::string(" notes")); },
                 "ok,skip", "New app 3.7? notes"},
        ModeCase{"no_permission",
                 [](UIConfirmUpdateWindow& x) { x.SetShowNoPermission("<b>{1}</b> as given", "https://hub.example.com/"); },
                 "noPermission", "<b>{1}</b> as given"}),
    [](const auto& p) { return std::string(p.param.name); });

// Sizes are bytes divided by 1048576, rounded to two decimals and raised to at least 0.01. 5000
// bytes is about 0.0048, which would round to 0.00, and so becomes 0.01, as do 0 and -1. 52428
// bytes is just under 0.05 and rounds up to it; one byte over 30 MiB still reads 30.00.
TEST(ConfirmSizeText, MiBWithTwoDecimalsAtLeastOneHundredth) {
    const std::pair<long long, const char*> cases[] = {
        {5000, "0.01"},      {-1, "0.01"},          {0, "0.01"},       {52428, "0.05"},
        {31457280, "30.00"}, {31457281, "30.00"}, {kMiB * 1536, "1,536.00"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(UIConfirmUpdateWindow::SizeText(bytes), text) << bytes;
}

// The size is not an argument of the setter: the window takes it from the pending downloads of the
// file system's default package. 31457280 / 1048576 = 30.
TEST_F(ConfirmWindowTest, ResourceModeShowsTheDefaultPackagesDownloadSize) {
    SetDefaultDownload(31457280);
    w.window->SetShowForceUpdate(false, std::nullopt);
    EXPECT_EQ(w.text->text(), "Update of 30.00MB?");
}

TEST_F(ConfirmWindowTest, ShowScrollsTheMessageToItsTopAndHideHides) {
    // Starts away from the top, so the later value of 1, the top of the message, must come from
    // Show().
    w.scroll->SetValue(0.3f);
    w.window->Show();
    EXPECT_TRUE(w.Shown());
    EXPECT_EQ(w.scroll->value(), 1.f);
    w.window->Hide();
    EXPECT_FALSE(w.Shown());
    EXPECT_EQ(UIConfirmUpdateWindow::Get(), w.window);
    // Get() has to return null after the window is destroyed, because callers use it to find out
    // whether a window exists.
    Engine::Object::DestroyImmediate(w.window->gameObject());
    EXPECT_EQ(UIConfirmUpdateWindow::Get(), nullptr);
}

// A button is named by a pointer to member because the table is built before any window exists;
// the test applies it to the window that SetUp made.
struct ButtonCase {
    const char* name;
    Engine::GameObject* GsTest::ConfirmWindow::*button;
    EConfirm state;
    bool hidden;
    int navigations;
};

class ConfirmButton : public ConfirmWindowTest, public ::testing::WithParamInterface<ButtonCase> {};

// The updater is never handed to the window, which has to find it by itself. The force button
// stores its answer, hides the window and navigates once. The update-app button navigates too, but
// leaves the state at None and the window open, so it can be pressed again.
TEST_P(ConfirmButton, StoresTheAnswerInTheUpdater) {
    const ButtonCase& c = GetParam();
    auto* hur = GameObject::Create("Updater")->AddComponent<CountingHUr>();
    // Press() returns false on a hidden or inactive button, so the buttons and the window must
    // both be on first.
    w.window->ActivateBtns(true);
    w.window->Show();
    ASSERT_TRUE(GsTest::ConfirmWindow::Press(w.*c.button));
    EXPECT_EQ(hur->mConfirmState, c.state);
    EXPECT_EQ(w.Shown(), !c.hidden);
    EXPECT_EQ(hur->navigations, c.navigations);
}

// With no updater in the world a press must still work without logging an error. Visibility
// follows the same table as before, so the update-app case stays on screen here as well.
TEST_P(ConfirmButton, WithoutUpdaterOnlyHides) {
    const ButtonCase& c = GetParam();
    w.window->ActivateBtns(true);
    w.window->Show();
    ASSERT_TRUE(GsTest::ConfirmWindow::Press(w.*c.button));
    EXPECT_EQ(w.Shown(), !c.hidden);
    EXPECT_TRUE(Errors().empty()) << log->Dump();
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfirmButton,
                         ::testing::Values(ButtonCase{"confirm", &GsTest::ConfirmWindow::ok, EConfirm::Yes, true, 0},
                                           ButtonCase{"skip", &GsTest::ConfirmWindow::skip, EConfirm::Skip, true, 0},
                                           ButtonCase{"force", &GsTest::ConfirmWindow::force, EConfirm::Force, true, 1},
                                           ButtonCase{"update_app", &GsTest::ConfirmWindow::updateApp, EConfirm::None,
                                                      false, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

// The address given to SetShowNoPermission is kept for the button. Each press sends one openWeb
// request and leaves the window up, which is what lets the second press succeed.
TEST_F(ConfirmWindowTest, OpenDownloadOpensTheNoPermissionAddress) {
    InstallShell();
    w.window->SetShowNoPermission("info", "https://hub.example.com/get");
    w.window->Show();
    ASSERT_TRUE(GsTest::ConfirmWindow::Press(w.noPermission));
    ASSERT_TRUE(GsTest::ConfirmWindow::Press(w.noPermission));
    const auto opened = Requests("openWeb");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1]["data"]["url"], "https://hub.example.com/get");
    EXPECT_TRUE(w.Shown());
}

// ---- the package-download window ------------------------------------------------------------------

class DownloadWindowTest : public GsTest::UnitFixture {
protected:
    // The bridge object exists before the window is shown, because the window subscribes to its
    // progress event when it starts.
    void SetUp() override {
        UnitFixture::SetUp();
        InstallShell();
        InitLocalization();
        d = GsTest::MakeDownloadWindow();
    }
    // Shows the window and lets it start; the last report is "now" at progress 0.
    void ShowAndStart() {
        d.window->Show();
        // One frame lets the shown window start, which is when it subscribes and sets its tip.
        RunFrames(1);
        // Rates are measured from the time of the last report. Resetting it here makes a following
        // Wait(2) count as exactly two seconds.
        d.window->mUpdatedTime = Engine::Time::realtimeSinceStartup();
    }
    // Real time passes in frames of a quarter second.
    void Wait(double seconds) { RunFrames(static_cast<int>(std::lround(seconds * 4)), 0.25); }

    GsTest::DownloadWindow d;
};

// Waking registers the instance and hides the window; subscribing waits until the window is shown
// and has started. Destroying it must undo both, or the bridge would go on calling a dead window.
TEST_F(DownloadWindowTest, HiddenOnWakeSubscribedAndTippedOnceShown) {
    EXPECT_FALSE(d.window->gameObject()->activeSelf());
    EXPECT_EQ(UIDownloadApkWindow::Get(), d.window);
    EXPECT_EQ(helper->onDownloadProgressChange.Count(), 0u);
    ShowAndStart();
    EXPECT_EQ(d.tip->text(), "Loading");
    EXPECT_EQ(helper->onDownloadProgressChange.Count(), 1u);
    EXPECT_EQ(d.Slider(), 0.f);
    Engine::Object::DestroyImmediate(d.window->gameObject());
    EXPECT_EQ(helper->onDownloadProgressChange.Count(), 0u);
    EXPECT_EQ(UIDownloadApkWindow::Get(), nullptr);
}

struct ReportStep {
    double after;  // seconds of real time since the previous step
    // Bytes, in the order UpdateProgress takes them: the total comes first.
    long long total, cur;
};

// Expected state after the last step: next is the fraction the bar moves toward, speed the
// fraction of the bar it covers per second.
struct ReportCase {
    const char* name;
    std::vector<ReportStep> steps;
    std::string label;
    float next, speed;
};

class DownloadReports : public DownloadWindowTest, public ::testing::WithParamInterface<ReportCase> {};

// Intermediate steps are not checked, so a case whose last report is ignored must end with the
// values of the step before it.
TEST_P(DownloadReports, LabelFractionAndSpeed) {
    ShowAndStart();
    for (const ReportStep& s : GetParam().steps) {
        Wait(s.after);
        d.window->UpdateProgress(s.total, s.cur);
    }
    EXPECT_EQ(d.Label(), GetParam().label);
    EXPECT_FLOAT_EQ(d.window->mNextProgress, GetParam().next);
    EXPECT_NEAR(d.window->mSmoothSpeed, GetParam().speed, 1e-6);
}

// In "first", 1 of 4 MiB in 2 s gives 512 KB/s and 0.25 / 2 = 0.125 of the bar per second.
// "second_rate" counts just the step since the last report: 1 MiB in 1 s and 0.25 / 1. A current
// size above the total is cut to the total before the rate is taken, so 2 MiB in 2 s gives 1,024
// KB/s. With no time between two reports there is nothing to divide by, so label and target
// advance while both rates stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadReports,
    ::testing::Values(
        ReportCase{"first", {{2, 4 * kMiB, kMiB}}, "1.00/4.00MB(512.00KB/s)", 0.25f, 0.125f},
        ReportCase{"same_fraction_twice", {{2, 4 * kMiB, kMiB}, {1, 4 * kMiB, kMiB}}, "1.00/4.00MB(0.00KB/s)", 0.25f, 0.f},
        ReportCase{"second_rate", {{2, 4 * kMiB, kMiB}, {1, 4 * kMiB, 2 * kMiB}}, "2.00/4.00MB(1,024.00KB/s)", 0.5f, 0.25f},
        ReportCase{"current_over_total", {{2, 2 * kMiB, 3 * kMiB}}, "2.00/2.00MB(1,024.00KB/s)", 1.f, 0.5f},
        ReportCase{"total_zero_ignored", {{2, 4 * kMiB, kMiB}, {1, 0, 5}}, "1.00/4.00MB(512.00KB/s)", 0.25f, 0.125f},
        ReportCase{"lower_fraction_ignored", {{2, 4 * kMiB, 2 * kMiB}, {1, 4 * kMiB, kMiB}}, "2.00/4.00MB(1,024.00KB/s)",
                   0.5f, 0.25f},
        ReportCase{"same_instant_keeps_speed", {{2, 4 * kMiB, kMiB}, {0, 4 * kMiB, 2 * kMiB}}, "2.00/4.00MB(512.00KB/s)",
                   0.5f, 0.125f},
        ReportCase{"grouped", {{2, 3072 * kMiB, 1536 * kMiB}}, "1,536.00/3,072.00MB(786,432.00KB/s)", 0.5f, 0.25f}),
    [](const auto& p) { return std::string(p.param.name); });

// A total of zero has no fraction, so the report is dropped before anything is written: the label,
// the target of 0 and the starting speed of 0.05 all survive.
TEST_F(DownloadWindowTest, IgnoredReportsLeaveTheLabelAlone) {
    ShowAndStart();
    d.bar->SetText("before");
    d.window->UpdateProgress(0, 10);
    EXPECT_EQ(d.Label(), "before");
    EXPECT_EQ(d.window->mNextProgress, 0.f);
    EXPECT_EQ(d.window->mSmoothSpeed, 0.05f);
}

TEST_F(DownloadWindowTest, BarCreepsAtTheMeasuredRateAndStopsAtTheReport) {
    ShowAndStart();
    Wait(2);
    d.window->UpdateProgress(4 * kMiB, kMiB);  // 0.125 per second toward 0.25
    // Four quarter-second frames at 0.125 per second bring the bar to 0.125, halfway to the
    // target.
    RunFrames(4, 0.25);
    EXPECT_NEAR(d.window->mCurProgress, 0.125f, 1e-5);
    EXPECT_EQ(d.Slider(), d.window->mCurProgress);
    // Eight more frames would add 0.25 and reach 0.375; the bar has to stop at the reported 0.25.
    RunFrames(8, 0.25);
    EXPECT_EQ(d.window->mCurProgress, 0.25f);
    EXPECT_EQ(d.Slider(), 0.25f);
    d.window->UpdateProgress(4 * kMiB, kMiB);  // same fraction: speed 0, nothing moves
    RunFrames(8, 0.25);
    EXPECT_FLOAT_EQ(d.Slider(), 0.25f);
}

// Follows a report from the shell's message through the bridge's event to the label. The data
// holds total and current bytes joined by a dash, here 4 MiB and 2 MiB.
TEST_F(DownloadWindowTest, TheShellsProgressReplyReachesTheWindow) {
    ShowAndStart();
    Wait(2);
    Engine::Shell::MessageRouter::PostMessage("AndroidNativeHelper", "OnReceiveMsg",
                                              R"({"name":"DownloadProgress","data":"4194304-2097152"})");
    RunFrames(1, 0.25);
    // Compares the sizes and leaves out the rate, which depends on the frame in which the message
    // arrives.
    EXPECT_EQ(d.Label().substr(0, 12), "2.00/4.00MB(");
    EXPECT_FLOAT_EQ(d.window->mNextProgress, 0.5f);
    // A report arriving after the window is gone must find no subscriber and log no error.
    Engine::Object::DestroyImmediate(d.window->gameObject());
    Engine::Shell::MessageRouter::PostMessage("AndroidNativeHelper", "OnReceiveMsg",
                                              R"({"name":"DownloadProgress","data":"4194304-4194304"})");
    RunFrames(1);
    EXPECT_TRUE(Errors().empty()) << log->Dump();
}

// ---- the shared progress bar and the number text --------------------------------------------------

class ProgressBarTest : public GsTest::UnitFixture {};

// Waking moves the slider from its authored 0.7 to 0, while GetProgress() reports 1 until the
// first SetProgress. From then on both hold the same value, clamped to 0..1.
TEST_F(ProgressBarTest, WakeResetsTheSliderAndSetProgressClamps) {
    UIProgressBar* bar = GsTest::MakeProgressBar(nullptr, 0.7f);
    EXPECT_EQ(bar->progSlider->value(), 0.f);
    EXPECT_EQ(bar->GetProgress(), 1.f);
    const std::pair<float, float> cases[] = {{-0.5f, 0.f}, {0.4f, 0.4f}, {1.5f, 1.f}, {0.f, 0.f}, {1.f, 1.f}};
    for (const auto& [in, out] : cases) {
        bar->SetProgress(in);
        EXPECT_EQ(bar->GetProgress(), out) << in;
        EXPECT_EQ(bar->progSlider->value(), out) << in;
    }
    bar->SetText("3/5");
    EXPECT_EQ(bar->mLabel->text(), "3/5");
    // Label and slider are optional: without them the setters do nothing visible, but the progress
    // is still stored.
    bar->mLabel.reset();
    bar->progSlider.reset();
    bar->SetText("no label");
    bar->SetProgress(0.5f);
    EXPECT_EQ(bar->GetProgress(), 0.5f);
}

// Rounding comes before grouping: 999999.999 becomes 1,000,000.00 and gains a second comma. The
// minus sign takes no part in the grouping.
TEST(FormatN2, GroupsThousandsWithTwoDecimals) {
    const std::pair<double, const char*> cases[] = {
        {0, "0.00"},         {0.005, "0.01"},        {1234.5, "1,234.50"},         {1234567.891, "1,234,567.89"},
        {-1234.5, "-1,234.50"}, {100, "100.00"},     {123456, "123,456.00"},       {999999.999, "1,000,000.00"},
        {-0.5, "-0.50"},     {30, "30.00"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatN2(value), text) << value;
}

}  // namespace
