// The boot screens: the download view, the creeping set-up bar and the loading tips, driven by a boot
// component that is published but kept from booting.
#include <optional>
#include <typeinfo>
#include <vector>

#include "BaseFrame/GameStarter/BootScreens.h"
#include "BaseFrame/GameStarter/HUr.h"
#include "BaseFrame/GameStarter/UnitFixture.h"
#include "platform/core/Time.h"
#include "platform/storage/PlayerPrefs.h"

using namespace Tarvik;
using Engine::GameObject;
using EStage = GameStarter::EStartStage;

namespace {

// Checks the three boot screens frame by frame against a boot component held at a chosen stage. A
// test first sets up the state that the screen reads (stage, load progress, updater progress,
// download size, or channel and stored tip index), then creates the screen and runs frames. It
// then compares what the bar and label show. The screens poll that state, so a change made between
// frames shows up after the next one. The tips depend on real time instead, so those tests run
// quarter-second frames until the clock passes a given second.
constexpr long long kMiB = 1048576;

// A screen with its bar and label, its fields set before it wakes (as authored).
template <class T>
struct Screen {
    T* screen = nullptr;
    UIProgressBar* bar = nullptr;
    Engine::RichTextLabel* text = nullptr;

    // Visible and Hidden are not opposites: with just one of the two objects active both return
    // false, so the tests check for the one they expect or for both.
    bool Visible() const { return bar->gameObject()->activeSelf() && text->gameObject()->activeSelf(); }
    bool Hidden() const { return !bar->gameObject()->activeSelf() && !text->gameObject()->activeSelf(); }
};

// The object stays inactive until mBar and mText are assigned, so code that runs on enabling finds
// both. The text "authored" is there so that a test can see the label being cleared.
template <class T>
Screen<T> MakeScreen() {
    Screen<T> s;
    GameObject* go = GameObject::Create(typeid(T).name());
    go->SetActive(false);
    s.bar = GsTest::MakeProgressBar(go->transform(), 0.f);
    s.text = GameObject::Create("Text", go->transform())->AddComponent<Engine::RichTextLabel>();
    s.text->SetText("authored");
    s.screen = go->AddComponent<T>();
    s.screen->mBar = s.bar;
    s.screen->mText = s.text;
    go->SetActive(true);
    return s;
}

class BootScreensTest : public GsTest::UnitFixture {
protected:
    void SetUp() override {
        UnitFixture::SetUp();
        InitLocalization();
    }
};

// ---- download view --------------------------------------------------------------------------------

struct HUInfoCase {
    const char* name;
    std::optional<EStage> stage;       // nullopt: no boot component
    std::optional<float> progress;     // nullopt: no updater
    std::optional<long long> size;     // nullopt: no default package
    bool visible;
    std::string text;
    float bar;
};

class HUInfo : public BootScreensTest, public ::testing::WithParamInterface<HUInfoCase> {};

// Boot component, updater and package size are each created only if the case gives a value, and
// before the screen, so that its first frame already sees them.
TEST_P(HUInfo, ShowsTheDownloadOnlyWhileItRuns) {
    const HUInfoCase& c = GetParam();
    if (c.stage) MakeGameStarter(*c.stage);
    if (c.progress) GameObject::Create("Updater")->AddComponent<HUr>()->SetProgress(*c.progress);
    if (c.size) SetDefaultDownload(*c.size);
    auto s = MakeScreen<UIHUInfo>();
    EXPECT_EQ(s.text->text(), "");  // cleared when enabled
    RunFrames(2);
    EXPECT_EQ(s.Visible(), c.visible);
    EXPECT_EQ(s.Hidden(), !c.visible);
    EXPECT_EQ(s.text->text(), c.text);
    EXPECT_FLOAT_EQ(s.bar->GetProgress(), c.bar);
}

// The size text needs more than 30 MiB as a 32-bit float. Floats near 31457280 are 2 apart, so
// 31457281 is a tie that rounds to 31457280, exactly 30, and shows "Loading", while 31457282 is
// representable and shows the sizes. The first number is progress times size: 0.5 of 40 MiB gives
// 20.00. A progress of 1.5 fills the bar to 1 and drops the sizes. Without an updater the screen
// is visible but keeps its cleared text and empty bar.
INSTANTIATE_TEST_SUITE_P(
    Cases, HUInfo,
    ::testing::Values(
        HUInfoCase{"big_at_half", EStage::HU, 0.5f, 40 * kMiB, true, "Downloading 20.00/40.00MB", 0.5f},
        HUInfoCase{"small", EStage::HU, 0.5f, 10 * kMiB, true, "Loading", 0.5f},
        HUInfoCase{"exactly_30", EStage::HU, 0.5f, 30 * kMiB, true, "Loading", 0.5f},
        HUInfoCase{"rounds_to_30_as_float", EStage::HU, 0.5f, 31457281, true, "Loading", 0.5f},
        HUInfoCase{"above_30_as_float", EStage::HU, 0.5f, 31457282, true, "Downloading 15.00/30.00MB", 0.5f},
        HUInfoCase{"progress_above_one", EStage::HU, 1.5f, 40 * kMiB, true, "Loading", 1.f},
        HUInfoCase{"no_package", EStage::HU, 0.25f, std::nullopt, true, "Loading", 0.25f},
        HUInfoCase{"no_updater_unchanged", EStage::HU, std::nullopt, 40 * kMiB, true, "", 0.f},
        HUInfoCase{"stage_init_env", EStage::InitEnv, 0.5f, 40 * kMiB, false, "", 0.f},
        HUInfoCase{"stage_invalid", EStage::Invalid, 0.5f, 40 * kMiB, false, "", 0.f},
        HUInfoCase{"no_boot", std::nullopt, 0.5f, 40 * kMiB, false, "", 0.f}),
    [](const auto& p) { return std::string(p.param.name); });

// One frame is enough for a stage change to show or hide the screen, in both directions, and for
// new progress to reach the text: 0.25 of 40 MiB reads 10.00.
TEST_F(BootScreensTest, HUInfoFollowsTheStageAndTheProgress) {
    GameStarter* starter = MakeGameStarter(EStage::InitEnv);
    HUr* hur = GameObject::Create("Updater")->AddComponent<HUr>();
    SetDefaultDownload(40 * kMiB);
    auto s = MakeScreen<UIHUInfo>();
    RunFrames(1);
    EXPECT_TRUE(s.Hidden());
    starter->SetStage(EStage::HU);
    hur->SetProgress(0.25f);
    RunFrames(1);
    EXPECT_TRUE(s.Visible());
    EXPECT_EQ(s.text->text(), "Downloading 10.00/40.00MB");
    hur->SetProgress(0.75f);
    RunFrames(1);
    EXPECT_EQ(s.text->text(), "Downloading 30.00/40.00MB");
    EXPECT_FLOAT_EQ(s.bar->GetProgress(), 0.75f);
    starter->SetStage(EStage::InitEnv);
    RunFrames(1);
    EXPECT_TRUE(s.Hidden());
}

// ---- set-up bar -----------------------------------------------------------------------------------

struct LoadingCase {
    const char* name;
    int loadProgress;
    int frames;
    float expected;
    float fixedStep = 0.02f;
};

class InitLoading : public BootScreensTest, public ::testing::WithParamInterface<LoadingCase> {};

TEST_P(InitLoading, CreepsByTheFixedStepUpToTheLoadPercent) {
    const LoadingCase& c = GetParam();
    Engine::Time::SetFixedDeltaTime(c.fixedStep);
    MakeGameStarter(EStage::InitEnv)->LoadProgress = c.loadProgress;
    auto s = MakeScreen<UIInitLoading>();
    EXPECT_FLOAT_EQ(s.screen->mProgress, 0.1f);
    RunFrames(c.frames, 0.1);  // frames longer than the fixed step: the step counts, not the frame time
    EXPECT_TRUE(s.Visible());
    EXPECT_NEAR(s.screen->mProgress, c.expected, 1e-5);
    EXPECT_EQ(s.bar->GetProgress(), s.screen->mProgress);
    EXPECT_EQ(s.text->text(), "Loading");
}

// The bar starts at 0.1 and gains one fixed step a frame up to the limit set by LoadProgress. With
// LoadProgress 1, one frame gives 0.12, five give 0.2, and thirty still give 0.2. With 0 the limit
// lies below the start, and the bar holds 0.1 rather than falling back. With 3, ten frames give
// 0.1 + 10 * 0.02 = 0.3, still short of the limit. With 5 it jumps to 1 in a single frame.
INSTANTIATE_TEST_SUITE_P(Cases, InitLoading,
                         ::testing::Values(LoadingCase{"step1_first_frame", 1, 1, 0.12f},
                                           LoadingCase{"step1_reaches", 1, 5, 0.2f},
                                           LoadingCase{"step1_holds", 1, 30, 0.2f},
                                           LoadingCase{"step0_holds_floor", 0, 1, 0.1f},
                                           LoadingCase{"step0_holds_later", 0, 30, 0.1f},
                                           LoadingCase{"step3_creeping", 3, 10, 0.3f},
                                           LoadingCase{"step5_full", 5, 1, 1.f},
                                           LoadingCase{"other_fixed_step", 1, 1, 0.15f, 0.05f}),
                         [](const auto& p) { return std::string(p.param.name); });

// Ten steps of 0.02 would reach 0.3, but LoadProgress 1 holds the bar at 0.2; raising it to 2 lets
// the next frame add 0.02. The five hidden frames add nothing, so the bar resumes at 0.24 and not
// at 0.34.
TEST_F(BootScreensTest, InitLoadingMovesOnAtTheNextStepAndOnlyInItsStage) {
    GameStarter* starter = MakeGameStarter(EStage::InitEnv);
    starter->LoadProgress = 1;
    auto s = MakeScreen<UIInitLoading>();
    RunFrames(10);
    EXPECT_NEAR(s.screen->mProgress, 0.2f, 1e-6);
    starter->LoadProgress = 2;
    RunFrames(1);
    EXPECT_NEAR(s.screen->mProgress, 0.22f, 1e-6);
    starter->SetStage(EStage::HU);
    RunFrames(5);
    EXPECT_TRUE(s.Hidden());
    EXPECT_NEAR(s.screen->mProgress, 0.22f, 1e-6);  // frozen while hidden
    starter->SetStage(EStage::InitEnv);
    RunFrames(1);
    EXPECT_TRUE(s.Visible());
    EXPECT_NEAR(s.screen->mProgress, 0.24f, 1e-6);
}

TEST_F(BootScreensTest, InitLoadingHiddenWithoutBoot) {
    auto s = MakeScreen<UIInitLoading>();
    RunFrames(3);
    EXPECT_TRUE(s.Hidden());
    EXPECT_EQ(s.text->text(), "");
    EXPECT_FLOAT_EQ(s.screen->mProgress, 0.1f);
}

// Guards the premise of the other tests: with a shell there to record requests, sixty frames bring
// neither the start log nor a report, so no real boot changes the stage behind a screen's back.
TEST_F(BootScreensTest, TheBootComponentWasNotStarted) {
    InstallShell();
    GameStarter* starter = MakeGameStarter(EStage::Invalid);
    RunFrames(60);
    EXPECT_EQ(GameStarter::Get(), starter);
    EXPECT_FALSE(Logged("Game Start", Engine::LogType::Log));
    EXPECT_TRUE(Requests("report_addRes").empty());
}

// ---- loading tips ---------------------------------------------------------------------------------

struct TipCase {
    const char* name;
    std::string channel;
    int stored;
    std::vector<std::string> tips;
    std::string before, first, second;
};

class TipsPlayer : public BootScreensTest, public ::testing::WithParamInterface<TipCase> {
protected:
    struct Change {
        std::string tip;
        float at;
    };
    std::vector<Change> changes;
};

// The index is stored before the player is created, because the player reads it on creation.
// Changes fall due at about 4 and 8 seconds, so stopping at 9 catches exactly two. A
// quarter-second frame can notice a change up to one frame late, hence the window from 4 to 4.25.
TEST_P(TipsPlayer, RotatesTheChannelsTipsEveryFourSecondsOfRealTime) {
    const TipCase& c = GetParam();
    Setting("channel", c.channel);
    Engine::PlayerPrefs::SetInt(InitTipsPlayer::skey, c.stored);
    auto* player = GameObject::Create("Tips")->AddComponent<InitTipsPlayer>();
    EXPECT_EQ(player->mTips, c.tips);
    EXPECT_EQ(player->GetTip(), c.before);
    player->onTipsChange.Add([this](const std::string& tip) { changes.push_back({tip, Engine::Time::realtimeSinceStartup()}); });
    while (Engine::Time::realtimeSinceStartup() < 9.f) RunFrames(1, 0.25);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].tip, c.first);
    EXPECT_GE(changes[0].at, 4.f);
    EXPECT_LT(changes[0].at, 4.25f);
    EXPECT_EQ(changes[1].tip, c.second);
    EXPECT_GE(changes[1].at - changes[0].at, 4.f);
    EXPECT_LT(changes[1].at - changes[0].at, 4.25f);
}

// The stored index picks the tip shown before the first change, and each change moves on by one
// and wraps: stored 1 gives g2, then g1, then g2. An index of 5 in a list of two gives an empty
// tip until the first change lands on g1. Channels without tips still announce their changes, with
// an empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, TipsPlayer,
    ::testing::Values(
        TipCase{"google_stored_1", "Google", 1, {"Loading_tip_g_1", "Loading_tip_g_2"}, "tip g2", "tip g1", "tip g2"},
        TipCase{"google_stored_0", "Google", 0, {"Loading_tip_g_1", "Loading_tip_g_2"}, "tip g1", "tip g2", "tip g1"},
        TipCase{"official", "Official", 1, {"Loading_tip_o_1", "Loading_tip_o_2"}, "tip o2", "tip o1", "tip o2"},
        TipCase{"stored_beyond_the_list", "Google", 5, {"Loading_tip_g_1", "Loading_tip_g_2"}, "", "tip g1", "tip g2"},
        TipCase{"channel_without_tips", "HM", 1, {}, "", "", ""},
        TipCase{"windows_without_tips", "Windows", 0, {}, "", "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The one change within 4.5 seconds wraps the index from 1 to 0, and disabling the player writes
// that 0 back. The late player starts from it, and since the clock is already past the 4 seconds,
// its very first frame moves on to g2.
TEST_F(BootScreensTest, TipsPlayerStoresItsIndexWhenDisabledAndChangesAtOnceWhenCreatedLate) {
    Engine::PlayerPrefs::SetInt(InitTipsPlayer::skey, 1);
    auto* player = GameObject::Create("Tips")->AddComponent<InitTipsPlayer>();
    while (Engine::Time::realtimeSinceStartup() < 4.5f) RunFrames(1, 0.25);
    EXPECT_EQ(player->mCurIndex, 0);
    player->SetEnabled(false);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(InitTipsPlayer::skey), 0);

    auto* late = GameObject::Create("LateTips")->AddComponent<InitTipsPlayer>();
    EXPECT_EQ(late->mCurIndex, 0);
    std::vector<std::string> seen;
    late->onTipsChange.Add([&seen](const std::string& tip) { seen.push_back(tip); });
    RunFrames(1);
    EXPECT_EQ(seen, std::vector<std::string>{"tip g2"});
}

// The label must be assigned before activation, since the current tip is written on enabling, with
// no frame run. The checks at 4.5 and 8.5 seconds each lie past one further change.
TEST_F(BootScreensTest, TipLabelShowsTheCurrentTipAtOnceAndEachChange) {
    Engine::PlayerPrefs::SetInt(InitTipsPlayer::skey, 0);
    GameObject* go = GameObject::Create("InitTips");
    go->SetActive(false);
    auto* tips = go->AddComponent<UIInitTips>();
    tips->mText = GameObject::Create("Text", go->transform())->AddComponent<Engine::RichTextLabel>();
    go->SetActive(true);
    ASSERT_TRUE(tips->mPlayer);
    EXPECT_EQ(tips->mPlayer->gameObject(), go);
    EXPECT_EQ(tips->mText->text(), "tip g1");
    while (Engine::Time::realtimeSinceStartup() < 4.5f) RunFrames(1, 0.25);
    EXPECT_EQ(tips->mText->text(), "tip g2");
    while (Engine::Time::realtimeSinceStartup() < 8.5f) RunFrames(1, 0.25);
    EXPECT_EQ(tips->mText->text(), "tip g1");
}

}  // namespace
