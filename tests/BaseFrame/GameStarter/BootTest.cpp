// The boot end to end: the first built-in scene, the demo content, a content server on 127.0.0.1.
#include "BootFixture.h"

#include "BaseFrame/Common/NativeHelper.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/storage/PlayerPrefs.h"
#include "support/Noise.h"

using namespace BootTest;
using Tarvik::GameStarter;

namespace {

// Runs whole boots against a local content server and judges them by their traces: log lines,
// report codes, server requests, stored prefs and Lua globals. A test prepares the content and
// settings first, then calls StartBoot and pumps frames until the lobby has started or the confirm
// window is up. An update that is downloaded reloads the scene and runs the boot again, so the
// codes of such a test hold a cut-off first run followed by a complete one. This list is what a
// complete run on a device reports, in order. The Lua global LobbyFromUpdate tells the changed
// lobby from the built-in one.
const std::vector<int> kDeviceCodes{40002, 40003, 40004, 40005, 40006, 40007};

// The codes of the last boot run (from its last 40002).
std::vector<int> LastRun(const std::vector<int>& codes) {
    // The search runs backwards, and base() of a reverse iterator points one past the element
    // found, so the copy starts at base() - 1 to include the 40002 itself. For 40002, 40003,
    // 40002, 40004 the result is 40002, 40004; without any 40002 it is empty.
    auto it = std::find(codes.rbegin(), codes.rend(), GameStarter::kFirstReportCode);
    if (it == codes.rend()) return {};
    return std::vector<int>(it.base() - 1, codes.end());
}


class Boot : public BootFixture {};

// ChangeLobby has to come before PackServed, or the served content would not hold the change. The
// first run stops after 40005 to reload, so "Game Start" is logged twice and the last run alone
// has the full list of codes.
TEST_F(Boot, SmallUpdateDownloadsSilentlyReloadsAndTheSecondRunReachesTheLobby) {
    ChangeLobby();
    PackServed();
    StartBoot();
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_TRUE(Logged("CoCheckResUpdate slient"));
    EXPECT_FALSE(Logged("热更大小->大"));
    EXPECT_TRUE(Logged("【ReloadScene】 end"));
    EXPECT_EQ(CountLogged("Game Start"), 2);
    const auto codes = Reports();
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 4), (std::vector<int>{40002, 40003, 40004, 40005}));
    EXPECT_EQ(LastRun(codes), kDeviceCodes);
    EXPECT_TRUE(LuaTrue("LobbyFromUpdate == true"));
    EXPECT_EQ(Engine::PlayerPrefs::GetString("GAME_VERSION_Default"), kServed);
    EXPECT_TRUE(Pump([] { return Engine::Application::IsQuitRequested(); }));  // once the demos are done

    // The next start of the client finds everything in its cache.
    RestartClient();
    // Clearing the server's log makes the zero bundle requests below count for this second start
    // alone.
    server->ClearLog();
    StartBoot();
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_EQ(Reports(), kDeviceCodes);
    EXPECT_EQ(BundleRequests(), 0);
    EXPECT_FALSE(Logged("【ReloadScene】"));
    EXPECT_TRUE(LuaTrue("LobbyFromUpdate == true"));
}

// With the server stopped before the boot begins, the client can neither check nor download, yet
// it reports the same codes as an online run without an update.
TEST_F(Boot, OfflineFirstStartBootsFromTheBuiltInContent) {
    server->Stop();
    StartBoot();
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_EQ(Reports(), kDeviceCodes);
    EXPECT_TRUE(Logged("using the built-in content " + std::string(kBuiltin)));
    EXPECT_FALSE(Logged("【ReloadScene】"));
    EXPECT_TRUE(LuaTrue("LobbyFromUpdate == nil"));
}

// The served content is packed without a changed lobby, so there is nothing to fetch. Progress 5
// is seen once because no reload starts a second run.
TEST_F(Boot, NothingToDownloadGoesStraightToThePackageSetUp) {
    PackServed();
    StartBoot();
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_EQ(Reports(), kDeviceCodes);
    EXPECT_FALSE(Logged("CoCheckResUpdate slient"));
    EXPECT_FALSE(Logged("【ReloadScene】"));
    EXPECT_EQ(BundleRequests(), 0);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 5), 1);
}

TEST_F(Boot, ForcedApplicationUpdateStopsAtItsTip) {
    WriteUpdateSettings("forceAppUpdate\t2\ndownloadUrl\thttps://store.example.com/hub\n");
    PackServed();
    StartBoot();
    ASSERT_TRUE(Pump([&] { return ConfirmShown(); })) << log->Dump();
    // The extra idle time gives a boot that wrongly goes on the chance to show it, through a code
    // after 40005 or a started lobby.
    Idle(300);
    EXPECT_EQ(Reports(), (std::vector<int>{40002, 40003, 40004, 40005}));
    EXPECT_TRUE(Logged("CoDoHU updateApp:True"));
    EXPECT_FALSE(LobbyStarted());
    auto* w = Window();
    EXPECT_TRUE(Active(w->mUpdateAppBtn));
    EXPECT_FALSE(Active(w->mOkBtn) || Active(w->mSkipBtn) || Active(w->mForceBtn));
    EXPECT_EQ(w->mText->text(), "This version of the app is too old, please update.");
    // Each press opens the store page; the tip stays up.
    Press(w->mUpdateAppBtn);
    Press(w->mUpdateAppBtn);
    EXPECT_EQ(CountRequests("openWeb"), 2);
    EXPECT_TRUE(ConfirmShown());
}

// Agreeing opens the store page and closes the notice, but the boot does not move on: the notice
// returns until Skip is pressed. Two visits therefore give two openWeb requests, and the third
// showing is the one skipped. The value 131072 appears in the text as version 2.0.
TEST_F(Boot, GoogleChannelNoticeIsAskedAgainUntilSkipped) {
    WriteUpdateSettings("latestAppVersion\t131072\nupdateAppTipsType\tAlways\ndownloadUrl\thttps://store.example.com/hub\n");
    PackServed();
    StartBoot();
    for (int visit = 1; visit <= 2; ++visit) {
        ASSERT_TRUE(Pump([&] { return ConfirmShown(); })) << log->Dump();
        EXPECT_EQ(Window()->mText->text(), "A new app version 2.0 is available. Update now?");
        Press(Window()->mOkBtn);
        // The window must be gone right after the press; otherwise the next wait for it would be
        // met by the old notice and not by a new one.
        ASSERT_FALSE(ConfirmShown());
        ASSERT_TRUE(Pump([&] { return CountRequests("openWeb") == visit; }));
    }
    ASSERT_TRUE(Pump([&] { return ConfirmShown(); }));
    Press(Window()->mSkipBtn);
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_EQ(CountRequests("openWeb"), 2);
    EXPECT_EQ(Reports(), kDeviceCodes);
}

// HM: a new-application notice without "downloadUrl" still goes to the shell's update, and the boot goes on.
TEST_F(Boot, HMChannelNoticeWithoutDownloadUrlReachesTheShellUpdate) {
    // Here one press on OK is enough to reach the lobby, whereas the Google notice comes back
    // until it is skipped.
    Tarvik::AppSettings::SetChannel("HM");
    WriteUpdateSettings("latestAppVersion\t131072\nupdateAppTipsType\tAlways\n");
    PackServed();
    StartBoot();
    ASSERT_TRUE(Pump([&] { return ConfirmShown(); })) << log->Dump();
    Press(Window()->mOkBtn);
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_EQ(CountRequests("hmUpdate"), 1);
    EXPECT_FALSE(Logged("not download url found"));
}

// A download size around 30 MiB, from a bundle the server does not have: at most 30 MiB (in 32-bit float MiB)
// downloads silently; its failure asks the user instead of reloading.
struct SizeCase {
    std::int64_t bytes;
    bool silent;
};

class BootSize : public BootFixture, public ::testing::WithParamInterface<SizeCase> {};

// Both branches end at the same confirm window, by different ways: the silent case gets there
// after its download has failed, the large one before any bundle was requested. The shared checks
// after the branch then show that Skip boots on the built-in copy within the same run, with a
// single "Game Start".
TEST_P(BootSize, ThirtyMiBIsTheLargestSilentDownload) {
    const SizeCase c = GetParam();
    PackServed();
    AddMissingBundle(c.bytes);
    StartBoot();
    ASSERT_TRUE(Pump([&] { return ConfirmShown(); })) << log->Dump();
    const std::string size = std::to_string(c.bytes);
    if (c.silent) {
        EXPECT_TRUE(Logged("热更大小->小：" + size));
        EXPECT_TRUE(Logged("CoCheckResUpdate slient"));
        EXPECT_GT(BundleRequests(), 0);
        // The failed download neither reloads nor loops: Yes tries again, and asks again.
        EXPECT_TRUE(Logged("the default package is incomplete"));
        // The count is kept because the failed silent download has already made requests; only a
        // higher number shows that Yes really tried again.
        const int tried = BundleRequests();
        Press(Window()->mOkBtn);
        ASSERT_TRUE(Pump([&] { return ConfirmShown(); })) << log->Dump();
        EXPECT_GT(BundleRequests(), tried);
    } else {
        EXPECT_TRUE(Logged("热更大小->大：" + size));
        EXPECT_FALSE(Logged("CoCheckResUpdate slient"));
        EXPECT_EQ(BundleRequests(), 0);
    }
    EXPECT_FALSE(Logged("【ReloadScene】"));
    auto* w = Window();
    EXPECT_TRUE(Active(w->mOkBtn) && Active(w->mSkipBtn));
    EXPECT_FALSE(Active(w->mForceBtn));
    // The same text fits the three sizes, as one or two bytes more than 30 MiB vanish at two
    // decimals.
    EXPECT_EQ(w->mText->text(), "A new version is available: 30.00MB to download. Update now?");
    // Skipping with the built-in copy complete boots on it.
    Press(w->mSkipBtn);
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_EQ(LastRun(Reports()), kDeviceCodes);
    EXPECT_EQ(CountLogged("Game Start"), 1);
}

// One byte above 30 MiB (31457281) is a tie between two floats and rounds down to exactly 30, so
// it still downloads silently. Two bytes above is the next float, and the user is asked.
INSTANTIATE_TEST_SUITE_P(Sizes, BootSize,
                         ::testing::Values(SizeCase{31457280, true}, SizeCase{31457281, true}, SizeCase{31457282, false}),
                         [](const auto& p) { return std::to_string(p.param.bytes); });

// A real update above 30 MiB.
class BootLarge : public BootFixture {
public:
    void SetUp() override {
        BootFixture::SetUp();
        // 31u << 20 is 32505856 bytes, 1 MiB above the largest silent download. The file is
        // written after the base SetUp and before PackServed, so that it becomes part of the
        // served update.
        WriteFile(src / "ResourceAsset/Big/blob.bin", TestSupport::Noise(31u << 20));
        ChangeLobby();
        PackServed();
    }
};

// The built-in copy is complete, so Skip goes on with it: no bundle is requested, no reload
// happens, and the lobby is the unchanged one.
TEST_F(BootLarge, SkipWithACompleteLocalPackageBootsOnIt) {
    StartBoot();
    ASSERT_TRUE(Pump([&] { return ConfirmShown(); })) << log->Dump();
    EXPECT_TRUE(Logged("热更大小->大："));
    Press(Window()->mSkipBtn);
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_EQ(BundleRequests(), 0);
    EXPECT_FALSE(Logged("【ReloadScene】"));
    EXPECT_EQ(Reports(), kDeviceCodes);
    EXPECT_TRUE(LuaTrue("LobbyFromUpdate == nil"));
}

TEST_F(BootLarge, SkipWithAnIncompleteRecordOnlyTakesACompleteLocalCopy) {
    // The stored version is the served one, whose files were never downloaded: the built-in copy is what is
    // complete, and the broken record goes.
    Engine::PlayerPrefs::SetString("GAME_VERSION_Default", kServed);
    StartBoot();
    ASSERT_TRUE(Pump([&] { return ConfirmShown(); })) << log->Dump();
    Press(Window()->mSkipBtn);
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_TRUE(Logged("version " + std::string(kServed) + " is not complete"));
    EXPECT_TRUE(Logged("using the built-in content " + std::string(kBuiltin)));
    // The forced download is the last resort, so its log line must not appear while the built-in
    // copy can still stand in for the broken record.
    EXPECT_FALSE(Logged("主包不完整，强制更新"));
    EXPECT_EQ(BundleRequests(), 0);
    EXPECT_TRUE(LuaTrue("LobbyFromUpdate == nil"));
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("GAME_VERSION_Default"));
}

TEST_F(BootLarge, SkipWithoutAnyCompleteLocalCopyDownloadsAnyway) {
    // The stored version is the served one, whose files were never downloaded, and the built-in copy cannot
    // be used offline (its version file is gone).
    Engine::PlayerPrefs::SetString("GAME_VERSION_Default", kServed);
    // With the stored version incomplete and this file gone, neither local copy can be booted.
    // Skip then downloads the update in spite of the user's choice, and the reload makes a second
    // "Game Start".
    std::filesystem::remove(std::filesystem::path(world->app().dataPath) / "BuiltinContent/Default/Default.version");
    StartBoot();
    ASSERT_TRUE(Pump([&] { return ConfirmShown(); })) << log->Dump();
    Press(Window()->mSkipBtn);
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_TRUE(Logged("主包不完整，强制更新"));
    EXPECT_TRUE(Logged("【ReloadScene】 end"));
    EXPECT_GT(BundleRequests(), 0);
    EXPECT_EQ(CountLogged("Game Start"), 2);
    EXPECT_EQ(LastRun(Reports()), kDeviceCodes);
    EXPECT_TRUE(LuaTrue("LobbyFromUpdate == true"));
}

TEST_F(BootLarge, YesDownloadsAndReloads) {
    StartBoot();
    ASSERT_TRUE(Pump([&] { return ConfirmShown(); })) << log->Dump();
    Press(Window()->mOkBtn);
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_TRUE(Logged("【ReloadScene】 end"));
    EXPECT_TRUE(LuaTrue("LobbyFromUpdate == true"));
}

class EditorBoot : public BootFixture {
public:
    // Googletest constructs the fixture before it calls SetUp, so the flag is already in place
    // when SetUp runs.
    EditorBoot() { editor = true; }
};

// The server holds an update, so the zero requests show that it was ignored. The changed lobby
// comes from the source folder copied over FrameWork instead. The run reports just the first three
// codes and skips progress 2, but still reaches 5.
TEST_F(EditorBoot, LoadsTheSourceFoldersWithoutTheUpdateFlow) {
    ChangeLobby();
    PackServed();
    std::filesystem::remove_all(std::filesystem::path(world->app().dataPath) / "FrameWork");
    std::filesystem::copy(src, std::filesystem::path(world->app().dataPath) / "FrameWork",
                          std::filesystem::copy_options::recursive);
    StartBoot();
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_EQ(Reports(), (std::vector<int>{40002, 40003, 40004}));
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 2), 0);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 5), 1);
    EXPECT_EQ(server->CountRequests("/Android_settings.txt"), 0);
    EXPECT_EQ(BundleRequests(), 0);
    EXPECT_TRUE(LuaTrue("LobbyFromUpdate == true"));
}

struct OrientationCase {
    const char* name;
    Engine::ScreenOrientation screen;
    Engine::DeviceOrientation device;
    // atStart is the orientation once "Game Start" is logged, afterDelay the one when the lobby
    // has started; routine tells whether the delayed switch to auto-rotation is expected in
    // between.
    Engine::ScreenOrientation atStart, afterDelay;
    bool routine;
};

TEST_F(Boot, DeviceSettingsAndOrientation) {
    using S = Engine::ScreenOrientation;
    using D = Engine::DeviceOrientation;
    // A screen already in landscape is left alone. From portrait, the boot first takes the side on
    // which the device is held, with LandscapeRight for an upright device, and later switches to
    // auto-rotation.
    const OrientationCase cases[] = {
        {"already landscape", S::LandscapeLeft, D::LandscapeRight, S::LandscapeLeft, S::LandscapeLeft, false},
        {"portrait, held left", S::Portrait, D::LandscapeLeft, S::LandscapeLeft, S::AutoRotation, true},
        {"portrait, held right", S::Portrait, D::LandscapeRight, S::LandscapeRight, S::AutoRotation, true},
        {"portrait, held upright", S::Portrait, D::Portrait, S::LandscapeRight, S::AutoRotation, true},
    };
    server->Stop();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Screen::SetOrientation(c.screen);
        // Portrait rotation and the time scale of 0.5 start out different from what the boot sets,
        // so the checks below can tell a value it wrote from one it left. Portrait rotation stays
        // on only in the case without the delayed routine.
        Engine::Screen::SetAutorotateToPortrait(true);
        Engine::Input::SetDeviceOrientation(c.device);
        Engine::Time::SetTimeScale(0.5f);
        StartBoot();
        ASSERT_TRUE(Pump([&] { return Logged("Game Start"); }));
        EXPECT_EQ(Engine::Screen::orientation(), c.atStart);
        EXPECT_EQ(Engine::QualitySettings::GetQualityLevel(), 1);
        EXPECT_EQ(Engine::QualitySettings::vSyncCount(), 0);
        EXPECT_EQ(Engine::Screen::sleepTimeout(), Engine::SleepTimeout::NeverSleep);
        EXPECT_EQ(Engine::Time::timeScale(), 1.f);
        ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
        EXPECT_EQ(Engine::Screen::orientation(), c.afterDelay);
        EXPECT_EQ(Logged("DelaySetOrentation"), c.routine);
        EXPECT_EQ(Engine::Screen::autorotateToPortrait(), !c.routine);
        if (c.routine) {
            EXPECT_TRUE(Engine::Screen::autorotateToLandscapeLeft() && Engine::Screen::autorotateToLandscapeRight());
            EXPECT_FALSE(Engine::Screen::autorotateToPortraitUpsideDown());
        }
        // Each case needs a fresh client, because Logged would otherwise find "Game Start" or
        // "DelaySetOrentation" from the case before.
        RestartClient();
    }
}

TEST_F(Boot, ScriptClassesAndBridgesSurviveAReload) {
    PackServed();
    StartBoot();
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    ASSERT_TRUE(LuaTrue("GetClass('Lobby') ~= nil"));
    // This global exists in the running Lua environment and in no script file, so finding it after
    // the reload proves that the environment itself was kept.
    EasyLua::EasyLuaGlobal::Get(false)->GetEnv()->DoString("KeptAcrossReload = true");
    Tarvik::NativeHelper* firstBridge = Tarvik::NativeHelper::Get();

    // Without the clear, the wait below would end at once on the first run's "Game Start".
    log->Clear();
    world->Routines().Start(GameStarter::ReloadScene(), nullptr);
    ASSERT_TRUE(Pump([&] { return Logged("Game Start"); })) << log->Dump();
    // The new run has not set up the packages yet: what the first run registered is still there.
    EXPECT_LT(GameStarter::Get()->LoadProgress, 3);
    EXPECT_TRUE(LuaTrue("GetClass('Lobby') ~= nil and KeptAcrossReload == true"));
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_EQ(LastRun(Reports()), kDeviceCodes);

    // Each run adds a bridge; the newest is the published one and gets the shell's replies.
    int bridges = 0;
    for (Engine::GameObject* go : world->DontDestroyScene()->roots) bridges += go->name() == "AndroidNativeHelper";
    EXPECT_EQ(bridges, 2);
    ASSERT_NE(Tarvik::NativeHelper::Get(), firstBridge);
    // The net state is read from the newest bridge, so Wifi here shows that the shell's reply
    // reached it and not the first one.
    EXPECT_EQ(Tarvik::NativeHelper::Get()->GetNetState(), Tarvik::NativeHelper::ENetState::Wifi);
}

// An attached package's class script, used by the lobby: packed into the one script bundle and loaded with it.
TEST_F(Boot, TheLobbyUsesAClassOfAnAttachedPackage) {
    WriteFile(src / "ResourceAsset/bundles.json", R"({"bundles":[{"folder":"Lua","bundle":"lua","tags":["Lua"]}],)"
                                                  R"("attach":{"Extra":"../ResourceAssetExtra"}})");
    WriteFile(src / "ResourceAssetExtra/Lua/Greeter.lua.txt",
              "---@class Greeter\nGreeter = {}\nfunction Greeter:Hello() return 'lobby: hello from Extra' end\n");
    const fs::path lobby = src / "ResourceAsset/Lua/Lobby.lua.txt";
    // The lobby's own Start is kept in a local and called after the greeting, so the lobby still
    // starts as usual and LobbyStarted can come true. The greeting fails unless Greeter was loaded
    // along with the lobby's script.
    WriteFile(lobby, ReadFile(lobby) + "\nlocal lobbyStart = Lobby.Start\n"
                                       "function Lobby:Start() Host.Engine.Debug.Log(NewClass('Greeter'):Hello()) "
                                       "lobbyStart(self) end\n");
    SetSettings("attachDLCs\tExtra\n");
    PackServed();
    StartBoot();
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_TRUE(Logged("lobby: hello from Extra")) << log->Dump();
    EXPECT_TRUE(Tarvik::FileSystem::Get().GetDLC("Extra")->HasInitiated());
}

// Waits just until the updater and the Lua environment both exist, which is still in the middle of
// the boot; the stage check relies on that.
TEST_F(Boot, ScriptsReachTheBootStateAndTheUpdater) {
    PackServed();
    StartBoot();
    ASSERT_TRUE(Pump([&] { return Tarvik::HUr::Get() && EasyLua::EasyLuaGlobal::Get(false); })) << log->Dump();
    auto* env = EasyLua::EasyLuaGlobal::Get(false)->GetEnv();
    // The results go into Lua globals and not locals, because LuaTrue reads them from separate
    // chunks afterwards. A progress of -1 is read back as 1.
    env->DoString(R"(
        local T = Host.Tarvik
        local starter = T.Singleton_GameStarter.Get()
        stage = starter:GetStage() == T.GameStarter.EStartStage.InitEnv
        canvas = starter.windowCanvas.name
        percent = starter.LoadPercent == starter.LoadProgress / T.GameStarter.msMaxLoadProgress
        local hur = T.Singleton_HUr.Get()
        hur:SetProgress(-1)
        progress = hur:GetProgress()
        settingsName = T.HUr.GetVersionSettingName()
        confirm = hur:GetConfirmUpdate() == T.HUr.EConfirmUpdate.None
    )", "boot probe");
    EXPECT_TRUE(LuaTrue("stage"));
    EXPECT_TRUE(LuaTrue("canvas == 'Canvas'"));
    EXPECT_TRUE(LuaTrue("percent"));
    EXPECT_TRUE(LuaTrue("progress == 1"));
    EXPECT_TRUE(LuaTrue("settingsName == 'Android_settings.txt'"));
    EXPECT_TRUE(LuaTrue("confirm"));
    // The probe has changed the updater's progress in mid-boot, so this also checks that the boot
    // still gets through to the lobby.
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
}

}  // namespace
