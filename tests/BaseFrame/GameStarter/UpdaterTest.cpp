// The updater: the update-settings file served on 127.0.0.1, the progress value, and the confirm hooks and
// application-update routes of the boot scene's updater.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>

#include "BaseFrame/GameStarter/GUIHUr.h"
#include "BaseFrame/GameStarter/HUr.h"
#include "BaseFrame/GameStarter/UnitFixture.h"
#include "platform/net/ContentServer.h"
#include "platform/shell/MessageRouter.h"

using namespace Tarvik;
using Engine::GameObject;
using Engine::LogType;
using EConfirm = HUr::EConfirmUpdate;
using EStage = GameStarter::EStartStage;

namespace {

// Runs the updater against a real HTTP server on this machine, whose root is a temporary folder. A
// test writes files with Serve or ServeSettings, runs the check with Check, then reads the
// updater's fields, the log capture and the server's request log. The build settings point "cdn"
// at a folder below the server root, while the served files lie in the root itself.
class UpdaterTest : public GsTest::UnitFixture {
protected:
    void SetUp() override {
        UnitFixture::SetUp();
        www = std::make_unique<TestSupport::TempDir>();
        server = std::make_unique<Engine::Net::ContentServer>(www->path());
        ASSERT_TRUE(server->Start(0));
        // The server's address is known once it has started, so the settings text is written here,
        // over the fixture's default. The reader returns this member, and the Reset after it makes
        // the settings be read again from the new text.
        settings = "cdn\t" + server->BaseUrl() + "/cdn\nappVersion\t5\nlan\t2\nchannel\tGoogle\n";
        AppSettings::Reset();
    }
    // The world (and the HTTP client's kept-alive connection) goes first, so the server stops at once.
    void TearDown() override {
        UnitFixture::TearDown();
        server.reset();
        www.reset();
    }
    void Serve(const std::string& path, const std::string& body) {
        // Binary mode keeps line ends as given, so a body can be compared byte for byte. The
        // temporary stream closes at the end of the statement, which leaves the file complete
        // before any request, and an earlier file of the same name is replaced.
        std::ofstream(www->path() / path, std::ios::binary) << body;
    }
    // Takes the file name from the updater, so the served name follows the platform the world was
    // configured with.
    void ServeSettings(const std::string& body) { Serve(HUr::GetVersionSettingName(), body); }
    // Runs the application check of a new updater to its end.
    template <class T = HUr>
    T* Check(T* hur = nullptr) {
        // A test that must preset fields passes its own updater; otherwise a new one is made, so
        // no result of an earlier check can show through.
        if (!hur) hur = GameObject::Create("Updater")->AddComponent<T>();
        Engine::Coroutine c = hur->StartCoroutine(hur->CoCheckAppUpdate());
        // Waits in real time because the request goes over a real socket. A failed wait is
        // recorded with EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(Pump([&] { return c.IsDone(); }));
        return hur;
    }

    std::unique_ptr<TestSupport::TempDir> www;
    std::unique_ptr<Engine::Net::ContentServer> server;
};

// With "cdn" set to <base>/cdn the file is asked for at <base>/Android_settings.txt: the last
// folder of the setting is replaced by the file name. The logged address carries no query, but the
// request does, so that a cache does not answer with an old copy. The shell is asked for its
// network state once during the check.
TEST_F(UpdaterTest, FetchesPlatformFileBesideCdnWithCacheBusterAfterAskingNetState) {
    InstallShell();
    ServeSettings("forceAppUpdate\t6\n");
    EXPECT_EQ(HUr::GetVersionSettingName(), "Android_settings.txt");
    Check();
    const std::string url = server->BaseUrl() + "/Android_settings.txt";
    EXPECT_TRUE(Logged("检查强更文件地址->:" + url, LogType::Log)) << log->Dump();
    const auto requests = server->Log();
    // Exactly one request: the file names no release notes, so nothing else is fetched.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/Android_settings.txt");
    EXPECT_FALSE(requests[0].query.empty());
    EXPECT_EQ(Requests("csharpGetNetState").size(), 1u);
}

// One settings file with the device state it meets, and what the updater must hold after the
// check.
struct SettingsCase {
    const char* name;
    std::optional<std::string> body;  // nullopt: no file on the server (404)
    std::string local;                // the "appVersion" build setting
    std::string netState;             // the shell's answer: "1" Wifi, "0" Celluar, "-1" None
    bool force, notice;
    // The "latestAppVersion" number as read, or 0 when it was not read.
    int latest;
    // The same number split at 16 bits: 65538 = 1 * 65536 + 2 reads "1.2". The high part keeps its
    // sign and the low part does not, so -65535 = -1 * 65536 + 1 reads "-1.1".
    std::string fullVersion;
    std::vector<std::string> errors;  // error-level messages, in order
    bool parsed = true;               // the file was read into mSettingDic
};

class SettingsFile : public UpdaterTest, public ::testing::WithParamInterface<SettingsCase> {};

// The error list is compared whole and in order, so an unexpected extra message fails a case just
// as a missing one does.
TEST_P(SettingsFile, FlagsVersionAndMessages) {
    const SettingsCase& c = GetParam();
    Engine::Shell::StubShellConfig shellConfig;
    // Set before the shell is installed, because the stub takes its answers from the configuration
    // passed to Install.
    shellConfig.netState = c.netState;
    InstallShell(shellConfig);
    // The fixture's file says 5; this replaces it in memory for the case.
    Setting("appVersion", c.local);
    if (c.body) ServeSettings(*c.body);
    HUr* hur = Check();
    EXPECT_EQ(hur->IsForceAppUpdate(), c.force);
    EXPECT_EQ(hur->IsNoticeNewApp(), c.notice);
    EXPECT_EQ(hur->mLatestVersion, c.latest);
    EXPECT_EQ(hur->GetLatestFullVersion(), c.fullVersion);
    EXPECT_EQ(Errors(), c.errors) << log->Dump();
    EXPECT_EQ(hur->mSettingDic.has_value(), c.parsed);
    // No case has a download address or release notes, so both must stay unset.
    EXPECT_EQ(hur->GetDownloadUrl(), "");
    EXPECT_FALSE(hur->GetNewVersionInfoText().has_value());
}

const std::string kNotice = "latestAppVersion\t131072\n";  // 2.0 against the local 1

// A forced update needs a remote number above the local one: 6 against 5, not 5 against 5. The
// notice compares the high 16 bits with the local version, so 65538 counts as 1. OnWifi withdraws
// the notice on any other network. Tip types match by exact name or by number: 1 acts as OnWifi, 7
// changes nothing, and "never" logs an error and leaves the notice on. An unreadable latest
// version ends the reading before the tip type. A duplicate key rejects the whole file; an absent
// or blank file is no error.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    ::testing::Values(
        SettingsCase{"latest_65538_local_0", "latestAppVersion\t65538\n", "0", "1", false, true, 65538, "1.2", {}},
        SettingsCase{"latest_same_application", "latestAppVersion\t65538\n", "1", "1", false, false, 65538, "1.2", {}},
        SettingsCase{"negative_latest", "latestAppVersion\t-65535\n", "0", "1", false, false, -65535, "-1.1", {}},
        SettingsCase{"negative_one_keeps_sign_and_low_bits", "latestAppVersion\t-1\n", "-2", "1", false, true, -1,
                     "-1.65535", {}},
        SettingsCase{"force_equal", "forceAppUpdate\t5\n", "5", "1", false, false, 0, "0.0", {}},
        SettingsCase{"force_one_more", "forceAppUpdate\t6\n", "5", "1", true, false, 0, "0.0", {}},
        SettingsCase{"force_not_integer", "forceAppUpdate\t6a\n", "5", "1", false, false, 0, "0.0", {"remote错误6a"}},
        SettingsCase{"latest_not_integer_tips_unread", "latestAppVersion\tx\nupdateAppTipsType\tnever\n", "1", "1", false,
                     false, 0, "0.0", {"newApppversion错误x"}},
        SettingsCase{"onwifi_celluar", kNotice + "updateAppTipsType\tOnWifi\n", "1", "0", false, false, 131072, "2.0", {}},
        SettingsCase{"onwifi_none", kNotice + "updateAppTipsType\tOnWifi\n", "1", "-1", false, false, 131072, "2.0", {}},
        SettingsCase{"onwifi_wifi", kNotice + "updateAppTipsType\tOnWifi\n", "1", "1", false, true, 131072, "2.0", {}},
        SettingsCase{"onwifi_by_number", kNotice + "updateAppTipsType\t1\n", "1", "0", false, false, 131072, "2.0", {}},
        SettingsCase{"always_celluar", kNotice + "updateAppTipsType\tAlways\n", "1", "0", false, true, 131072, "2.0", {}},
        SettingsCase{"never_wifi", kNotice + "updateAppTipsType\tNever\n", "1", "1", false, false, 131072, "2.0", {}},
        SettingsCase{"lower_case_never", kNotice + "updateAppTipsType\tnever\n", "1", "1", false, true, 131072, "2.0",
                     {"upType错误:never"}},
        SettingsCase{"other_number_keeps", kNotice + "updateAppTipsType\t7\n", "1", "0", false, true, 131072, "2.0", {}},
        SettingsCase{"local_not_integer", "forceAppUpdate\t9\n" + kNotice, "1.0", "1", false, false, 131072, "2.0",
                     {"localersion错误9", "localersion错误131072"}},
        SettingsCase{"duplicate_key", "forceAppUpdate\t9\n" + kNotice + "forceAppUpdate\t9\n", "1", "1", false, false, 0,
                     "0.0",
                     {"读取versionsetting错误An item with the same key has already been added. Key: forceAppUpdate"},
                     false},
        SettingsCase{"no_file", std::nullopt, "1", "1", false, false, 0, "0.0", {}, false},
        SettingsCase{"blank_body", " \n\t\n", "1", "1", false, false, 0, "0.0", {}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// A refused connection counts like an absent file: the flags stay false and nothing is logged as
// an error, so a player without a network is not blocked here.
TEST_F(UpdaterTest, NoServerKeepsDefaultsSilently) {
    InstallShell();
    server->Stop();
    HUr* hur = Check();
    EXPECT_FALSE(hur->IsForceAppUpdate());
    EXPECT_FALSE(hur->IsNoticeNewApp());
    EXPECT_FALSE(hur->mSettingDic.has_value());
    EXPECT_TRUE(Errors().empty()) << log->Dump();
}

// 2.0 against the local 1 would raise the notice, but with no bridge object the network state is
// unknown. Unknown counts as not on Wi-Fi, so the OnWifi type takes the notice back.
TEST_F(UpdaterTest, WithoutBridgeTheWifiOnlyNoticeIsCleared) {
    ServeSettings(kNotice + "updateAppTipsType\tOnWifi\n");
    Setting("appVersion", "1");
    HUr* hur = Check();
    EXPECT_FALSE(hur->IsNoticeNewApp());
    EXPECT_TRUE(Logged("helper netstate:null", LogType::Log));
}

// Writes the state straight into the bridge object instead of waiting for the shell's answer.
// IsOnWifi reads it afresh on each call, so the change to Wifi shows at once, and each call logs
// the state's name.
TEST_F(UpdaterTest, TheNetStateLogNamesTheBridgeState) {
    InstallShell()->mNetState = NativeHelper::ENetState::None;
    Setting("appVersion", "1");
    HUr* hur = GameObject::Create("Updater")->AddComponent<HUr>();
    EXPECT_FALSE(hur->IsOnWifi());
    EXPECT_TRUE(Logged("helper netstate:None", LogType::Log));
    helper->mNetState = NativeHelper::ENetState::Wifi;
    EXPECT_TRUE(hur->IsOnWifi());
    EXPECT_TRUE(Logged("helper netstate:Wifi", LogType::Log));
}

// A "cdn" setting from which no file address can be built, with the one error it must give.
struct AddressCase {
    const char* name;
    std::optional<std::string> cdn;  // nullopt: no "cdn" setting
    std::string error;
};

class SettingsAddress : public UpdaterTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(SettingsAddress, UnusableBaseEndsTheCheckWithAnError) {
    InstallShell();
    // Rewrites the whole text because the first case needs the key to be absent, not empty. The
    // Reset makes the settings be read again.
    settings = "appVersion\t5\nlan\t2\n" + (GetParam().cdn ? "cdn\t" + *GetParam().cdn + "\n" : "");
    AppSettings::Reset();
    HUr* hur = Check();
    EXPECT_EQ(Errors(), std::vector<std::string>{GetParam().error}) << log->Dump();
    // The check must stop before it sends any request.
    EXPECT_TRUE(server->Log().empty());
    EXPECT_FALSE(hur->mSettingDic.has_value());
}

// The value "cdn" has no slash, so there is no parent folder to put the file name in; it fails
// with a different message from an absent setting.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsAddress,
                         ::testing::Values(AddressCase{"no_cdn", std::nullopt, "AppSettings: the \"cdn\" setting is missing"},
                                           AddressCase{"cdn_without_folder", "cdn", "cdn或者version为空"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct UrlCase {
    const char* name;
    std::optional<std::string> line;  // the "downloadUrl" line, nullopt: no such key
    std::string expected;             // mDownloadUrl after the check (it was "preset" before)
    bool error;
};

class DownloadUrl : public UpdaterTest, public ::testing::WithParamInterface<UrlCase> {};

// The updater starts with the address "preset", which tells apart a value that was written, even
// an empty one, from a line that was ignored or absent.
TEST_P(DownloadUrl, KeptWhenHttpsOrLoopback) {
    InstallShell();
    // The first line keeps the file from being blank when there is no download line, so "absent"
    // tests a parsed file without the key. 1 is below the local 5 and forces nothing.
    ServeSettings("forceAppUpdate\t1\n" + GetParam().line.value_or(""));
    HUr* hur = GameObject::Create("Updater")->AddComponent<HUr>();
    hur->mDownloadUrl = "preset";
    Check(hur);
    EXPECT_EQ(hur->GetDownloadUrl(), GetParam().expected);
    EXPECT_EQ(Errors().size(), GetParam().error ? 1u : 0u) << log->Dump();
}

// Plain http is accepted for the loopback address and refused for another host, and a file address
// is refused too. A refusal logs one error and leaves the earlier address in place. An empty value
// is accepted and clears it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadUrl,
    ::testing::Values(UrlCase{"https", "downloadUrl\thttps://store.example.com/app?id=1\n", "https://store.example.com/app?id=1", false},
                      UrlCase{"empty_value", "downloadUrl\t\n", "", false},
                      UrlCase{"loopback_http", "downloadUrl\thttp://127.0.0.1:9/hub.apk\n", "http://127.0.0.1:9/hub.apk", false},
                      UrlCase{"plain_http_ignored", "downloadUrl\thttp://files.example.com/hub.apk\n", "preset", true},
                      UrlCase{"other_scheme_ignored", "downloadUrl\tfile:///sdcard/hub.apk\n", "preset", true},
                      UrlCase{"absent", std::nullopt, "preset", false}),
    [](const auto& p) { return std::string(p.param.name); });

// Notes are kept exactly as served, with leading spaces and trailing line breaks, because the
// confirm window appends them to its question unchanged. A page that is absent or blank leaves
// them unset, and neither counts as an error.
TEST_F(UpdaterTest, ReleaseNotesAreFetchedWholeOrLeftUnset) {
    InstallShell();
    const std::string notes = "  Fixes:\n- faster boot\n\n";
    Serve("notes.txt", notes);
    ServeSettings("newVersionInfo\t" + server->BaseUrl() + "/notes.txt\n");
    HUr* fetched = Check();
    ASSERT_TRUE(fetched->GetNewVersionInfoText().has_value());
    EXPECT_EQ(*fetched->GetNewVersionInfoText(), notes);
    // The notes are the last thing fetched, so the newest log entry is theirs; it carries a query
    // just as the settings file does.
    EXPECT_FALSE(server->Log().back().query.empty());

    // Replaces the settings file; the next Check makes a new updater, so the notes fetched above
    // cannot carry over.
    ServeSettings("newVersionInfo\t" + server->BaseUrl() + "/missing.txt\n");
    EXPECT_FALSE(Check()->GetNewVersionInfoText().has_value());
    Serve("blank.txt", " \n");
    ServeSettings("newVersionInfo\t" + server->BaseUrl() + "/blank.txt\n");
    EXPECT_FALSE(Check()->GetNewVersionInfoText().has_value());
    // Cleared so that the count below covers the last check alone: an address of nothing but white
    // space must cause no request.
    server->ClearLog();
    ServeSettings("newVersionInfo\t \n");
    EXPECT_FALSE(Check()->GetNewVersionInfoText().has_value());
    EXPECT_EQ(server->Log().size(), 1u);  // the settings file only
    EXPECT_TRUE(Errors().empty()) << log->Dump();
}

class ProgressTest : public GsTest::UnitFixture {};

// A value is stored when it is greater than -1, and anything else becomes 1. NaN fails every
// comparison and so becomes 1 as well. Nothing is cut at the top: 1.5 stays 1.5, unlike in the
// progress bar, which clamps it.
TEST_F(ProgressTest, SetProgressKeepsValuesAboveMinusOne) {
    struct Case {
        float in, stored;
    };
    const Case cases[] = {{-1.f, 1.f}, {-0.5f, -0.5f}, {-2.f, 1.f}, {0.f, 0.f}, {0.25f, 0.25f}, {1.5f, 1.5f},
                          {std::numeric_limits<float>::quiet_NaN(), 1.f}};
    HUr* hur = GameObject::Create("Updater")->AddComponent<HUr>();
    EXPECT_EQ(hur->GetProgress(), 0.f);
    // The cases share one updater. -2 comes after a stored -0.5, which shows that a rejected value
    // writes 1 and does not just keep the old one.
    for (const Case& c : cases) {
        hur->SetProgress(c.in);
        EXPECT_EQ(hur->GetProgress(), c.stored) << c.in;
    }
}

// ---- the boot scene's updater ---------------------------------------------------------------------

class GUIHUrTest : public UpdaterTest {
protected:
    // Sets the download address directly, so these tests need no served settings file and no
    // check.
    GUIHUr* MakeUpdater(const std::string& downloadUrl = "https://store.example.com/hub") {
        auto* hur = GameObject::Create("GameStarter")->AddComponent<GUIHUr>();
        hur->mDownloadUrl = downloadUrl;
        return hur;
    }
    // Runs `inner` nested in a routine and returns what it threw ("" when it ended normally).
    std::string ThrownBy(Engine::Routine inner) {
        // Shared with the coroutine, so the message has an owner on both sides and does not depend
        // on this function's stack frame while the routine runs.
        auto caught = std::make_shared<std::string>();
        RunRoutine(Awaiting(std::move(inner), caught));
        return *caught;
    }
    // The parameters are taken by value because a coroutine keeps its parameters in its own frame;
    // references could dangle once it has been suspended.
    static Engine::Routine Awaiting(Engine::Routine inner, std::shared_ptr<std::string> caught) {
        try {
            // An exception from the inner routine surfaces at this await, where it can be caught
            // and turned into text.
            co_await std::move(inner);
        } catch (const std::exception& e) {
            *caught = e.what();
        }
    }
};

// The forced tip is a plain call and throws at once; the three waits throw inside their routine,
// so they go through ThrownBy. In each case the answer must stay None, so a missing window is not
// mistaken for a player's choice.
TEST_F(GUIHUrTest, EveryHookNeedsTheConfirmWindow) {
    GUIHUr* hur = MakeUpdater();
    try {
        hur->ShowForceUpdateAppTip();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no confirm window!");
    }
    EXPECT_EQ(ThrownBy(hur->CoWaitForConfirm()), "no confirm window!");
    EXPECT_EQ(ThrownBy(hur->CoWaitForUpdateAppConfirm()), "no confirm window!");
    EXPECT_EQ(ThrownBy(hur->CoWaitForPermissionInstall("https://x/hub.apk")), "no confirm window!");
    EXPECT_EQ(hur->mConfirmState, EConfirm::None);
}

// One question and one answer. The two questions share their buttons and differ in text, so text
// tells which wait was run.
struct WaitCase {
    const char* name;
    bool appNotice;         // CoWaitForUpdateAppConfirm, else CoWaitForConfirm
    bool pressSkip;         // the skip button, else the confirm button
    std::string text;       // the window text
    EConfirm answer;
};

class ConfirmWait : public GUIHUrTest, public ::testing::WithParamInterface<WaitCase> {};

// Starting the routine runs it up to its first wait, so the window can be checked with no frame in
// between. The press stores the answer and hides the window at once, but the routine is still
// asleep and notices at its next poll.
TEST_P(ConfirmWait, ShowsTheQuestionAndEndsAtThePollAfterTheAnswer) {
    const WaitCase& c = GetParam();
    InitLocalization();
    GsTest::ConfirmWindow w = GsTest::MakeConfirmWindow();
    GUIHUr* hur = MakeUpdater();
    // 65538 is shown as "1.2" in the application question; the resource question shows the
    // download size instead, which is 0.01 with no default package.
    hur->mLatestVersion = 65538;
    hur->mNewVersionInfoText = "\nnotes";
    w.scroll->SetValue(0.25f);
    // Checks at once (no answer yet), then once a second.
    Engine::Coroutine wait = hur->StartCoroutine(c.appNotice ? hur->CoWaitForUpdateAppConfirm() : hur->CoWaitForConfirm());
    EXPECT_TRUE(w.Shown());
    EXPECT_EQ(w.ActiveButtons(), "ok,skip");
    EXPECT_EQ(w.text->text(), c.text);
    EXPECT_EQ(w.scroll->value(), 1.f);
    ASSERT_TRUE(GsTest::ConfirmWindow::Press(c.pressSkip ? w.skip : w.ok));
    EXPECT_EQ(hur->mConfirmState, c.answer);
    EXPECT_FALSE(w.Shown());
    // Three frames make 0.9 s, short of the one-second poll; the fourth makes 1.2 s and passes it.
    RunFrames(3, 0.3);
    EXPECT_TRUE(wait.IsRunning());
    RunFrames(1, 0.3);
    EXPECT_TRUE(wait.IsDone());
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfirmWait,
                         ::testing::Values(WaitCase{"resource_yes", false, false, "Update of 0.01MB?\nnotes", EConfirm::Yes},
                                           WaitCase{"resource_skip", false, true, "Update of 0.01MB?\nnotes", EConfirm::Skip},
                                           WaitCase{"app_yes", true, false, "New app 1.2?\nnotes", EConfirm::Yes},
                                           WaitCase{"app_skip", true, true, "New app 1.2?\nnotes", EConfirm::Skip}),
                         [](const auto& p) { return std::string(p.param.name); });

// The wait has no time limit within the ten seconds tried here: 27 frames of 0.37 s make 9.99 s.
TEST_F(GUIHUrTest, TheWaitLastsUntilAnAnswerAndAnEarlierAnswerEndsItAtOnce) {
    InitLocalization();
    GsTest::ConfirmWindow w = GsTest::MakeConfirmWindow();
    GUIHUr* hur = MakeUpdater();
    Engine::Coroutine wait = hur->StartCoroutine(hur->CoWaitForConfirm());
    RunFrames(27, 0.37);  // ten seconds without an answer
    EXPECT_TRUE(wait.IsRunning());
    EXPECT_TRUE(w.Shown());
    w.window->OnConfirm();
    // 4 * 0.37 = 1.48 s, more than one poll interval, so a poll falls after the answer wherever
    // the last one was.
    RunFrames(4, 0.37);
    EXPECT_TRUE(wait.IsDone());
    EXPECT_EQ(hur->mConfirmState, EConfirm::Yes);

    hur->mConfirmState = EConfirm::Skip;  // answered before the question: the first check ends it
    // The window is still shown, but an answer left over from before ends the wait without a
    // press. Put mConfirmState back to None before asking a question that needs a fresh answer.
    EXPECT_TRUE(hur->StartCoroutine(hur->CoWaitForConfirm()).IsDone());
    EXPECT_TRUE(w.Shown());
}

// The forced tip is not a wait: it shows the window with one button and returns. That button
// leaves the window up, so the player can go to the store again after coming back. The fixture's
// channel is Google, which opens the download address as a web page.
TEST_F(GUIHUrTest, ForcedUpdateTipStaysUpAndItsButtonNavigatesEachTime) {
    InstallShell();
    InitLocalization();
    GsTest::ConfirmWindow w = GsTest::MakeConfirmWindow();
    GUIHUr* hur = MakeUpdater();
    hur->ShowForceUpdateAppTip();
    EXPECT_TRUE(w.Shown());
    EXPECT_EQ(w.ActiveButtons(), "updateApp");
    EXPECT_EQ(w.text->text(), "App too old");
    ASSERT_TRUE(GsTest::ConfirmWindow::Press(w.updateApp));
    ASSERT_TRUE(GsTest::ConfirmWindow::Press(w.updateApp));
    EXPECT_TRUE(w.Shown());
    const auto opened = Requests("openWeb");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1]["data"]["url"], "https://store.example.com/hub");
}

// The address is tested before the stage changes, so an unusable one leaves the boot where it was
// and sends nothing to the shell. A blank address counts as empty.
TEST_F(GUIHUrTest, EmptyDownloadUrlOnADeviceDoesNothing) {
    InstallShell();
    GameStarter* starter = MakeGameStarter(EStage::HU);
    for (const char* url : {"", "  "}) {
        MakeUpdater(url)->NaviToAppUpdate();
        EXPECT_EQ(starter->GetStage(), EStage::HU);
    }
    // One error for each of the two addresses tried.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"not download url found", "not download url found"}));
    EXPECT_TRUE(Requests("openWeb").empty());
}

// The HM channel's update is the shell's own: it needs no download address.
TEST_F(GUIHUrTest, HMChannelUpdatesWithoutADownloadUrl) {
    InstallShell();
    // The channel decides first, so the empty address below is not an error here as it is on the
    // default channel.
    Setting("channel", "HM");
    GameStarter* starter = MakeGameStarter(EStage::HU);
    MakeUpdater("")->NaviToAppUpdate();
    // The update takes over from the boot, so the stage has to leave HU.
    EXPECT_EQ(starter->GetStage(), EStage::Invalid);
    ASSERT_EQ(Requests("hmUpdate").size(), 1u);
    EXPECT_TRUE(Errors().empty());
}

struct RouteCase {
    const char* name;
    std::string channel;
    std::string request;  // the shell's message type, "" for none
    // The expected payload. The Windows row has none, and its test returns before reading it.
    nlohmann::json data;
};

class AppUpdateRoute : public GUIHUrTest, public ::testing::WithParamInterface<RouteCase> {};

// Each channel must move the boot to Invalid, including Windows, which asks the shell for nothing.
// The request is expected straight after the call, with no frame run.
TEST_P(AppUpdateRoute, ByChannelAfterLeavingTheBootStage) {
    const RouteCase& c = GetParam();
    InstallShell();
    InitLocalization();
    // The Official route goes on to wait for the install permission, and that wait throws without
    // a confirm window.
    GsTest::MakeConfirmWindow();
    Setting("channel", c.channel);
    GameStarter* starter = MakeGameStarter(EStage::InitEnv);
    // Setting up the bridge may already have sent requests, so the test counts from here.
    const size_t before = shell->Requests().size();
    MakeUpdater("https://files.example.com/hub.apk")->NaviToAppUpdate();
    EXPECT_EQ(starter->GetStage(), EStage::Invalid);
    const auto all = shell->Requests();
    if (c.request.empty()) {
        EXPECT_EQ(all.size(), before);
        return;
    }
    ASSERT_EQ(all.size(), before + 1);
    const auto j = nlohmann::json::parse(all.back());
    EXPECT_EQ(j["msgtype"], c.request);
    EXPECT_EQ(j["data"], c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppUpdateRoute,
    ::testing::Values(RouteCase{"Google", "Google", "openWeb", {{"url", "https://files.example.com/hub.apk"}}},
                      RouteCase{"Official", "Official", "requestInstall", nlohmann::json::object()},
                      RouteCase{"HM", "HM", "hmUpdate", {{"force", false}}},
                      RouteCase{"Windows", "Windows", "", nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

// The whole path on the Official channel: the permission is requested, the shell's answer comes
// back through the bridge, the download window opens and the package address goes out in
// updateApk. The confirm window must stay hidden, since it is for the refused case.
TEST_F(GUIHUrTest, GrantedInstallPermissionShowsDownloadWindowAndDownloads) {
    Engine::Shell::StubShellConfig config;
    config.installPermission = "1";
    InstallShell(config);
    InitLocalization();
    GsTest::ConfirmWindow w = GsTest::MakeConfirmWindow();
    GsTest::DownloadWindow d = GsTest::MakeDownloadWindow();
    ASSERT_FALSE(d.window->gameObject()->activeSelf());
    Setting("channel", "Official");
    MakeUpdater("https://files.example.com/hub.apk")->NaviToAppUpdate();
    EXPECT_TRUE(Logged("permission requesting", LogType::Log));
    // The answer needs frames to arrive and be noticed, so the test waits for the download
    // request, the last step of the path.
    ASSERT_TRUE(RunUntil([&] { return !Requests("updateApk").empty(); }, 10));
    EXPECT_TRUE(Logged("获得安装权限", LogType::Log));
    EXPECT_TRUE(d.window->gameObject()->activeSelf());
    EXPECT_EQ(Requests("updateApk")[0]["data"]["url"], "https://files.example.com/hub.apk");
    EXPECT_FALSE(w.Shown());
}

// A refusal must not start the download or open its window. The confirm window offers the
// "officialSite" setting instead, not the package address that was passed in, so the player can
// still get the application by hand.
TEST_F(GUIHUrTest, DeniedInstallPermissionOffersTheOfficialSite) {
    Engine::Shell::StubShellConfig config;
    config.installPermission = "0";
    InstallShell(config);
    InitLocalization();
    GsTest::ConfirmWindow w = GsTest::MakeConfirmWindow();
    GsTest::DownloadWindow d = GsTest::MakeDownloadWindow();
    Setting("channel", "Official");
    // Differs from both the fixture's default site and the package address, so the checks below
    // show which one was used.
    Setting("officialSite", "https://hub.example.com/get");
    MakeUpdater("https://files.example.com/hub.apk")->NaviToAppUpdate();
    ASSERT_TRUE(RunUntil([&] { return w.Shown(); }, 10));
    EXPECT_TRUE(Logged("未取得安装权限", LogType::Log));
    EXPECT_EQ(w.ActiveButtons(), "noPermission");
    EXPECT_EQ(w.text->text(), "No install permission");
    EXPECT_EQ(w.window->mDownloadUrl, "https://hub.example.com/get");
    EXPECT_FALSE(d.window->gameObject()->activeSelf());
    EXPECT_TRUE(Requests("updateApk").empty());
    ASSERT_TRUE(GsTest::ConfirmWindow::Press(w.noPermission));
    ASSERT_EQ(Requests("openWeb").size(), 1u);
    EXPECT_EQ(Requests("openWeb")[0]["data"]["url"], "https://hub.example.com/get");
    EXPECT_TRUE(w.Shown());
}

// The permission is checked on each frame, unlike the confirm wait with its one-second poll, so a
// single frame after the grant is enough. No download window exists in this test, and the package
// is still requested.
TEST_F(GUIHUrTest, PermissionWaitPollsEveryFrameWhileRequesting) {
    Engine::Shell::StubShellConfig config;
    config.installPermission = "x";  // an unreadable answer leaves the request pending
    InstallShell(config);
    GsTest::MakeConfirmWindow();
    GUIHUr* hur = MakeUpdater();
    Engine::Coroutine wait = hur->StartCoroutine(hur->CoWaitForPermissionInstall("https://files.example.com/hub.apk"));
    RunFrames(30);
    EXPECT_TRUE(wait.IsRunning());
    // Stands for the shell's late answer by writing the bridge's state directly.
    helper->mInstallPermission = NativeHelper::EInstallPermission::Granted;
    RunFrames(1);
    EXPECT_TRUE(wait.IsDone());
    EXPECT_EQ(Requests("updateApk").size(), 1u);
}

// The base updater has no window to ask with, so its hooks answer Yes and finish on the call that
// starts them. The boot scene's updater replaces them with real questions.
TEST_F(GUIHUrTest, BaseHooksAnswerYesAtOnceAndTheHMWaitFollowsTheBridge) {
    InstallShell();
    auto* hur = GameObject::Create("Updater")->AddComponent<HUr>();
    EXPECT_TRUE(hur->StartCoroutine(hur->CoWaitForConfirm()).IsDone());
    EXPECT_EQ(hur->mConfirmState, EConfirm::Yes);
    // Cleared so that the second Yes must come from the second hook.
    hur->mConfirmState = EConfirm::None;
    EXPECT_TRUE(hur->StartCoroutine(hur->CoWaitForUpdateAppConfirm()).IsDone());
    EXPECT_EQ(hur->mConfirmState, EConfirm::Yes);

    // Set by hand, so the wait starts in the pending state without a request being sent.
    helper->mHmUpdate = NativeHelper::EHMUpdate::Requesting;
    Engine::Coroutine hm = hur->StartCoroutine(hur->CoWaitForHMUpdate());
    RunFrames(5);
    EXPECT_TRUE(hm.IsRunning());
    // The answer "2" turns the bridge's state into Cancle. A cancelled update ends the wait as
    // well: the routine goes on until the state is no longer Requesting.
    Engine::Shell::MessageRouter::SendMessage("AndroidNativeHelper", "OnReceiveMsg",
                                              R"({"name":"csharpHMUpdate","data":"2"})");
    RunFrames(1);
    EXPECT_TRUE(hm.IsDone());
    EXPECT_EQ(helper->GetEHMUpdate(), NativeHelper::EHMUpdate::Cancle);

    // A shell that never answers: the wait ends after its time limit, logged.
    helper->mHmUpdate = NativeHelper::EHMUpdate::Requesting;
    hm = hur->StartCoroutine(hur->CoWaitForHMUpdate());
    // Frames of one second stop one second short of the limit; the next two carry the wait past
    // it.
    RunFrames(static_cast<int>(HUr::kHMUpdateWaitSeconds) - 1, 1.0);
    EXPECT_TRUE(hm.IsRunning());
    RunFrames(2, 1.0);
    EXPECT_TRUE(hm.IsDone());
    // The wait ends by itself with an error in the log, so a silent shell cannot hold its caller
    // forever.
    EXPECT_TRUE(Logged("no answer to the HM update request", LogType::Error));
}

}  // namespace
