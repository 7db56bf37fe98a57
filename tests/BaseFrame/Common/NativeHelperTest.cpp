/*
 * Tests the bridge between the game and its native shell in both directions. Requests leave as
 * JSON text through one static Java method, recorded by a fake runtime. Replies come back as JSON
 * with a name and data, which either update a cached state, raise an event, or do both. Permission
 * answers and posted messages arrive on a later frame, so those tests run a frame before they
 * check. Further tests cover the iOS and desktop variants, and a stub shell that answers requests
 * from defaults or a config file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "BaseFrame/Common/AndroidNativeHelper.h"
#include "BaseFrame/Common/WinNativeHelper.h"
#include "BaseFrame/Common/iOSNativeHelper.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/shell/MessageRouter.h"
#include "platform/shell/StubShell.h"
#include "support/EngineFixture.h"

using namespace Tarvik;
using Engine::GameObject;
using Engine::LogCapture;
using Engine::LogType;
namespace Android = Engine::Android;

namespace {

constexpr const char* kClass = "com.vantle.pellory.JavaBridge";

// Gives each test an Android world, a recording Java runtime that knows the bridge class, and a
// fresh helper. The runtime and the permission answers are global, so they are reset on both sides
// of a test.
class BridgeTest : public TestSupport::EngineFixture {
protected:
    // The platform has to be chosen through the options, before the world exists.
    void Configure(Engine::WorldOptions& o) override { o.platform = Engine::RuntimePlatform::Android; }
    void SetUp() override {
        EngineFixture::SetUp();
        java = std::make_shared<Android::RecordingJavaRuntime>();
        java->AddClass(kClass);
        Android::JavaRuntime::Set(java);
        Android::Permission::Reset();
        // The object's name matters, since the shell addresses its replies by object name.
        helper = GameObject::Create("AndroidNativeHelper")->AddComponent<AndroidNativeHelper>();
    }
    void TearDown() override {
        Android::JavaRuntime::Set(nullptr);
        Android::Permission::Reset();
        EngineFixture::TearDown();
    }
    // Also checks the shape of the call: each request goes to the same class and method with a
    // single string argument, and the message type travels inside the JSON.
    std::string LastRequest() const {
        EXPECT_FALSE(java->Calls().empty());
        const auto& c = java->Calls().back();
        EXPECT_EQ(c.className, kClass);
        EXPECT_EQ(c.method, "receiveLua");
        EXPECT_EQ(c.args.size(), 1u);
        return std::get<std::string>(c.args.at(0));
    }
    std::shared_ptr<Android::RecordingJavaRuntime> java;
    AndroidNativeHelper* helper = nullptr;
};

// One request with the exact JSON text it must send.
struct RequestCase {
    const char* name;
    std::function<void(NativeHelper&)> call;
    std::string json;
};

class RequestJson : public BridgeTest, public ::testing::WithParamInterface<RequestCase> {};

// Compares text, not parsed JSON, so a change in spacing or key order fails too. The handle count
// shows that the Java class reference was released after the call, and the call count that one
// request makes one call.
TEST_P(RequestJson, ExactText) {
    GetParam().call(*helper);
    EXPECT_EQ(LastRequest(), GetParam().json) << GetParam().name;
    EXPECT_EQ(java->OpenHandles(), 0);
    EXPECT_EQ(java->Calls().size(), 1u);
}

// The text is indented by two spaces, and a request without parameters still carries an empty data
// object. An absent url is written as null instead of being left out, and quotes inside a url are
// escaped.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestJson,
    ::testing::Values(
        RequestCase{"HideSplashScreen", [](NativeHelper& h) { h.HideSplashScreen(); }, "{\n  \"msgtype\": \"hideSplash\",\n  \"data\": {}\n}"},
        RequestCase{"HideKeyboard", [](NativeHelper& h) { h.HideKeyboard(); }, "{\n  \"msgtype\": \"hideKeyboard\",\n  \"data\": {}\n}"},
        RequestCase{"SendReport", [](NativeHelper& h) { h.SendReport(40002); },
                    "{\n  \"msgtype\": \"report_addRes\",\n  \"data\": {\n    \"code\": 40002\n  }\n}"},
        RequestCase{"OpenUrl", [](NativeHelper& h) { h.OpenUrl(std::string("https://a.b/c?d=1")); },
                    "{\n  \"msgtype\": \"openWeb\",\n  \"data\": {\n    \"url\": \"https://a.b/c?d=1\"\n  }\n}"},
        RequestCase{"OpenUrl null", [](NativeHelper& h) { h.OpenUrl(std::nullopt); },
                    "{\n  \"msgtype\": \"openWeb\",\n  \"data\": {\n    \"url\": null\n  }\n}"},
        RequestCase{"DownLoadApK", [](NativeHelper& h) { h.DownLoadApK(std::string("http://x/\"a\".apk")); },
                    "{\n  \"msgtype\": \"updateApk\",\n  \"data\": {\n    \"url\": \"http://x/\\\"a\\\".apk\"\n  }\n}"},
        RequestCase{"RequestInstallPermission", [](NativeHelper& h) { h.RequestInstallPermission(); },
                    "{\n  \"msgtype\": \"requestInstall\",\n  \"data\": {}\n}"},
        RequestCase{"RequestHMUpdate", [](NativeHelper& h) { h.RequestHMUpdate(true); },
                    "{\n  \"msgtype\": \"hmUpdate\",\n  \"data\": {\n    \"force\": true\n  }\n}"},
        RequestCase{"RequestHMUpdate false", [](NativeHelper& h) { h.RequestHMUpdate(false); },
                    "{\n  \"msgtype\": \"hmUpdate\",\n  \"data\": {\n    \"force\": false\n  }\n}"},
        RequestCase{"PullNetState", [](NativeHelper& h) { h.PullNetState(); },
                    "{\n  \"msgtype\": \"csharpGetNetState\",\n  \"data\": {}\n}"}),
    [](const auto& p) { return "r" + std::to_string(p.index); });

// A Java exception reaches the caller, but the handle opened for the call must be released on the
// way out; otherwise each failed call would leak one.
TEST_F(BridgeTest, FailingJavaCallReachesCallerAfterRelease) {
    java->FailCalls("java.lang.RuntimeException: boom");
    EXPECT_THROW(helper->HideSplashScreen(), Android::JavaException);
    EXPECT_EQ(java->Opened(), 1);
    EXPECT_EQ(java->OpenHandles(), 0);
}

// With no runtime set, a request throws the same exception type as a failed call, so callers have
// one case to handle.
TEST_F(BridgeTest, NoJavaOffDeviceFailsCleanly) {
    Android::JavaRuntime::Set(nullptr);
    EXPECT_THROW(helper->PullNetState(), Android::JavaException);
}

// The two requests treat the earlier answer differently. Asking for an update first sets its state
// back to Requesting, while asking for the install permission leaves the last answer, here Denied,
// until a new reply arrives. Code that polls the permission can therefore read an old answer.
TEST_F(BridgeTest, RequestLogsAndStates) {
    LogCapture log;
    helper->mHmUpdate = NativeHelper::EHMUpdate::Done;
    helper->RequestHMUpdate(false);
    EXPECT_EQ(helper->GetEHMUpdate(), NativeHelper::EHMUpdate::Requesting);
    EXPECT_TRUE(log.Contains("RequestHMUpdate", LogType::Log));
    helper->OnReceiveMsg(R"({"name":"csharpInstallPermission","data":"0"})");
    helper->RequestInstallPermission();
    EXPECT_TRUE(log.Contains("RequestAndroidInstall", LogType::Log));
    EXPECT_EQ(helper->GetEInstallPermission(), NativeHelper::EInstallPermission::Denied);  // not reset
}

// One reply and the three cached states expected after it. A reply should touch one of them at
// most, so the other two keep their starting values.
struct ReplyCase {
    std::string name, data;
    NativeHelper::ENetState net;
    NativeHelper::EInstallPermission install;
    NativeHelper::EHMUpdate hm;
};

class ReplyMapping : public BridgeTest, public ::testing::WithParamInterface<ReplyCase> {};

using Net = NativeHelper::ENetState;
using Inst = NativeHelper::EInstallPermission;
using HM = NativeHelper::EHMUpdate;

// Each case starts from a fresh helper, whose states are Celluar, Requesting and Requesting. The
// net event must fire once for a net reply, with the value that was cached, and not at all for
// other names.
TEST_P(ReplyMapping, SetsTheCachedState) {
    const auto& c = GetParam();
    int netEvents = 0;
    Net seen = Net::None;
    helper->onNetStateBack.Add([&](Net s) { ++netEvents, seen = s; });
    nlohmann::json j = {{"name", c.name}, {"data", c.data}};
    helper->OnReceiveMsg(j.dump());
    EXPECT_EQ(helper->GetNetState(), c.net);
    EXPECT_EQ(helper->GetEInstallPermission(), c.install);
    EXPECT_EQ(helper->GetEHMUpdate(), c.hm);
    if (c.name == "csharpGetNetState") {
        EXPECT_EQ(netEvents, 1);
        EXPECT_EQ(seen, c.net);
    } else {
        EXPECT_EQ(netEvents, 0);
    }
}

// Unexpected data is handled differently by each reply. For the net state, "2" and even "wifi"
// become Celluar. For the install permission, "5" and "x" leave it at Requesting. For the update,
// the unknown number "7" gives Error, but text that is no number changes nothing. Names are
// case-sensitive, so "CSharpGetNetState" is not taken as a net reply.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyMapping,
    ::testing::Values(ReplyCase{"csharpGetNetState", "-1", Net::None, Inst::Requesting, HM::Requesting},
                      ReplyCase{"csharpGetNetState", "1", Net::Wifi, Inst::Requesting, HM::Requesting},
                      ReplyCase{"csharpGetNetState", "0", Net::Celluar, Inst::Requesting, HM::Requesting},
                      ReplyCase{"csharpGetNetState", "2", Net::Celluar, Inst::Requesting, HM::Requesting},
                      ReplyCase{"csharpGetNetState", "wifi", Net::Celluar, Inst::Requesting, HM::Requesting},
                      ReplyCase{"csharpInstallPermission", "1", Net::Celluar, Inst::Granted, HM::Requesting},
                      ReplyCase{"csharpInstallPermission", "0", Net::Celluar, Inst::Denied, HM::Requesting},
                      ReplyCase{"csharpInstallPermission", "5", Net::Celluar, Inst::Requesting, HM::Requesting},
                      ReplyCase{"csharpInstallPermission", "x", Net::Celluar, Inst::Requesting, HM::Requesting},
                      ReplyCase{"csharpHMUpdate", "1", Net::Celluar, Inst::Requesting, HM::Done},
                      ReplyCase{"csharpHMUpdate", "2", Net::Celluar, Inst::Requesting, HM::Cancle},
                      ReplyCase{"csharpHMUpdate", "7", Net::Celluar, Inst::Requesting, HM::Error},
                      ReplyCase{"csharpHMUpdate", "done", Net::Celluar, Inst::Requesting, HM::Requesting},
                      ReplyCase{"CSharpGetNetState", "1", Net::Celluar, Inst::Requesting, HM::Requesting}));

// Data that is no number is logged as 0, the same as a real "0". Only the cached state tells them
// apart: Requesting after a failed parse, Denied after "0".
TEST_F(BridgeTest, ReplyLogLines) {
    LogCapture log;
    helper->OnReceiveMsg(R"({"name":"csharpGetNetState","data":"1"})");
    helper->OnReceiveMsg(R"({"name":"csharpInstallPermission","data":"nope"})");
    helper->OnReceiveMsg(R"({"name":"csharpHMUpdate","data":"2"})");
    EXPECT_TRUE(log.Contains("parse netstate:1", LogType::Log));
    EXPECT_TRUE(log.Contains("parse installPermission:0", LogType::Log));
    EXPECT_TRUE(log.Contains("OnReceiveHMUpdate:2", LogType::Log));
}

// The data is "total-current", split at the dash. It must give exactly two whole numbers; anything
// else is dropped without an event or an error.
TEST_F(BridgeTest, DownloadProgress) {
    std::vector<std::pair<long long, long long>> seen;
    LogCapture log;
    helper->OnReceiveMsg(R"({"name":"DownloadProgress","data":"100-40"})");  // no subscriber: nothing
    int id = helper->onDownloadProgressChange.Add([&](long long t, long long c) { seen.emplace_back(t, c); });
    // Only the first and last entries pass. "1-2-3" has three parts, "100-x" has a part that is no
    // number, and "-5" has an empty first part. 9000000000 does not fit in 32 bits, so the values
    // must stay 64-bit all the way.
    for (const char* data : {"100-40", "1-2-3", "100-x", "-5", "", "9000000000-1"})
        helper->OnReceiveMsg(nlohmann::json({{"name", "DownloadProgress"}, {"data", data}}).dump());
    helper->OnReceiveMsg(R"({"name":"DownloadProgress"})");
    EXPECT_EQ(seen, (std::vector<std::pair<long long, long long>>{{100, 40}, {9000000000LL, 1}}));
    EXPECT_EQ(log.Count(LogType::Error), 0u);
    helper->onDownloadProgressChange.Remove(id);
}

// A name the bridge does not handle itself is passed on to listeners with its data as plain text,
// even when that text is JSON. A missing data field arrives as an empty string.
TEST_F(BridgeTest, OtherNamesRaiseTheMessageEvent) {
    std::vector<std::pair<std::string, std::string>> seen;
    helper->onReceiveMsgEvent.Add([&](const std::string& n, const std::string& d) { seen.emplace_back(n, d); });
    helper->OnReceiveMsg(R"({"name":"payResult","data":"{\"ok\":1}"})");
    helper->OnReceiveMsg(R"({"name":"noData"})");
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"payResult", "{\"ok\":1}"}, {"noData", ""}}));
}

// Two kinds of failure are told apart in the log: text that cannot be read as a message with
// string fields, and a readable message whose name is missing or blank. "null" is valid JSON but
// has no name, so it belongs to the second kind. Neither kind throws, raises an event or changes a
// state.
TEST_F(BridgeTest, MalformedRepliesAreLoggedAndChangeNothing) {
    int events = 0;
    helper->onReceiveMsgEvent.Add([&](const std::string&, const std::string&) { ++events; });
    helper->onNetStateBack.Add([&](Net) { ++events; });
    struct Bad {
        std::string text, log;
    };
    for (const Bad& b : {Bad{"{not json", "OnReceiveMsgError:"}, Bad{"[1,2]", "OnReceiveMsgError:"},
                         Bad{R"({"name":5,"data":"1"})", "OnReceiveMsgError:"},
                         Bad{R"({"name":"  ","data":"1"})", "Parse Json Error msg:"},
                         Bad{R"({"data":"1"})", "Parse Json Error msg:"}, Bad{"null", "Parse Json Error msg:"}}) {
        // A new capture for each text keeps an earlier error from satisfying the checks of a later
        // one.
        LogCapture log;
        helper->OnReceiveMsg(b.text);
        EXPECT_TRUE(log.Contains(b.log, LogType::Error)) << b.text << "\n" << log.Dump();
        EXPECT_TRUE(log.Contains(b.text, LogType::Error)) << b.text;
        if (b.log == "OnReceiveMsgError:") {
            EXPECT_TRUE(log.Contains(" msg:" + b.text, LogType::Error));
        }
    }
    EXPECT_EQ(events, 0);
    EXPECT_EQ(helper->GetNetState(), Net::Celluar);
}

// SendMessage delivers at once and returns whether a receiver was found; an unknown object and an
// unknown method both give false. PostMessage only queues, which is why the state is still Wifi
// until the next frame.
TEST_F(BridgeTest, RepliesArriveByObjectName) {
    EXPECT_TRUE(Engine::Shell::MessageRouter::SendMessage("AndroidNativeHelper", "OnReceiveMsg",
                                                          R"({"name":"csharpGetNetState","data":"1"})"));
    EXPECT_EQ(helper->GetNetState(), Net::Wifi);
    LogCapture log;
    EXPECT_FALSE(Engine::Shell::MessageRouter::SendMessage("Nobody", "OnReceiveMsg", "{}"));
    EXPECT_FALSE(Engine::Shell::MessageRouter::SendMessage("AndroidNativeHelper", "NoSuchMethod", "{}"));
    EXPECT_TRUE(log.Contains("has no receiver", LogType::Error));
    Engine::Shell::MessageRouter::PostMessage("AndroidNativeHelper", "OnReceiveMsg", R"({"name":"csharpGetNetState","data":"-1"})");
    EXPECT_EQ(helper->GetNetState(), Net::Wifi);
    RunFrames(1);
    EXPECT_EQ(helper->GetNetState(), Net::None);
}

// Each answer arrives on the frame after the request, so a frame is run before the next answer is
// set. The order of the steps matters, because a refusal for good is remembered by the permission
// layer.
TEST_F(BridgeTest, MicrophonePermissionEvents) {
    std::vector<std::pair<std::string, EPermissionType>> seen;
    helper->onPermissionGranted.Add([&](EPermissionType t) { seen.emplace_back("granted", t); });
    helper->onPermissionDenied.Add([&](EPermissionType t) { seen.emplace_back("denied", t); });
    helper->onPermissionDeniedAndDontAskAgain.Add([&](EPermissionType t) { seen.emplace_back("never", t); });

    EXPECT_FALSE(helper->GetHasMicrophone());
    Android::Permission::SetAnswer(Android::Permission::Microphone, Android::PermissionAnswer::Denied);
    helper->RequestMicrophone();
    RunFrames(1);
    Android::Permission::SetAnswer(Android::Permission::Microphone, Android::PermissionAnswer::DeniedForGood);
    helper->RequestMicrophone();
    RunFrames(1);
    Android::Permission::SetAnswer(Android::Permission::Microphone, Android::PermissionAnswer::Granted);
    // The prepared Granted answer is not used: the earlier refusal stands and is reported a second
    // time. Only setting the authorization directly, as a user would in the system settings, lets
    // the next request succeed.
    helper->RequestMicrophone();  // denied for good: not asked again
    RunFrames(1);
    Android::Permission::SetAuthorized(Android::Permission::Microphone, true);
    helper->RequestMicrophone();
    RunFrames(1);
    EXPECT_TRUE(helper->GetHasMicrophone());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, EPermissionType>>{{"denied", EPermissionType::Microphone},
                                                                           {"never", EPermissionType::Microphone},
                                                                           {"never", EPermissionType::Microphone},
                                                                           {"granted", EPermissionType::Microphone}}));
    // The callback object is created once and reused, so two calls return the same pointer.
    EXPECT_EQ(helper->PermissionCallbacks().get(), helper->PermissionCallbacks().get());
}

// The answer is still pending when the helper is destroyed. It must be dropped on the next frame
// and not delivered to the dead object, and the singleton lookup must return null afterwards.
TEST_F(BridgeTest, AnswerAfterTheBridgeIsGoneIsDropped) {
    Android::Permission::SetAnswer(Android::Permission::Microphone, Android::PermissionAnswer::Granted);
    helper->RequestMicrophone();
    Engine::Object::DestroyImmediate(helper->gameObject());
    RunFrames(1);
    EXPECT_EQ(NativeHelper::Get(), nullptr);
}

// The install permission maps to None although the enum has a value for it, since its result comes
// through a JSON reply instead. An empty name also gives None.
TEST(PermissionNames, MapToTypes) {
    const std::pair<const char*, EPermissionType> table[] = {
        {"android.permission.CAMERA", EPermissionType::Camera},
        {"android.permission.RECORD_AUDIO", EPermissionType::Microphone},
        {"android.permission.ACCESS_FINE_LOCATION", EPermissionType::FineLocation},
        {"android.permission.ACCESS_COARSE_LOCATION", EPermissionType::CoarseLocation},
        {"android.permission.READ_EXTERNAL_STORAGE", EPermissionType::ExternalStorageRead},
        {"android.permission.WRITE_EXTERNAL_STORAGE", EPermissionType::ExternalStorageWrite},
        {"android.permission.REQUEST_INSTALL_PACKAGES", EPermissionType::None},
        {"", EPermissionType::None}};
    for (const auto& [name, type] : table) EXPECT_EQ(AndroidNativeHelper::GetEPermissionType(name), type) << name;
}

class VariantTest : public TestSupport::EngineFixture {};

// A working Java runtime is installed on purpose, so the empty call list proves that this variant
// does not use it. Queries return neutral values: empty text, no microphone, and an install
// permission that stays at Requesting.
TEST_F(VariantTest, IOSOnlyLogs) {
    auto java = std::make_shared<Android::RecordingJavaRuntime>();
    java->AddClass(kClass);
    Android::JavaRuntime::Set(java);
    auto* h = GameObject::Create("iOSNativeHelper")->AddComponent<iOSNativeHelper>();
    // The base class lookup returns whichever variant was added, so callers need not know the
    // platform.
    EXPECT_EQ(NativeHelper::Get(), h);
    LogCapture log;
    h->HideSplashScreen();
    h->SendReport(40003);
    h->RequestMicrophone();
    h->PermissionGranted("android.permission.RECORD_AUDIO");
    EXPECT_EQ(h->CallJava({"x"}), "");
    EXPECT_EQ(h->GetJson("a", "b"), "");
    EXPECT_FALSE(h->GetHasMicrophone());
    EXPECT_TRUE(log.Contains("iOSNativeHelper——> HideSplashScreen", LogType::Log));
    EXPECT_TRUE(log.Contains("iOSNativeHelper——> SendReport", LogType::Log));
    EXPECT_TRUE(log.Contains("iOSNativeHelper——> CallJava-----", LogType::Log));
    EXPECT_TRUE(log.Contains("iOSNativeHelper——> GetHasMicrophone", LogType::Log));
    EXPECT_TRUE(java->Calls().empty());
    EXPECT_EQ(h->GetEInstallPermission(), NativeHelper::EInstallPermission::Requesting);
    // This fixture does not clear the runtime itself, so the test has to.
    Android::JavaRuntime::Set(nullptr);
}

// The desktop variant reports permissions as already given, so code waiting for them can go on,
// and unlike the iOS one it writes nothing to the log.
TEST_F(VariantTest, DesktopDoesNothingAndAllowsEverything) {
    auto* h = GameObject::Create("WinNativeHelper")->AddComponent<WinNativeHelper>();
    LogCapture log;
    h->HideSplashScreen();
    h->PullNetState();
    h->RequestInstallPermission();
    EXPECT_TRUE(h->GetHasMicrophone());
    EXPECT_EQ(h->GetEInstallPermission(), NativeHelper::EInstallPermission::Granted);
    EXPECT_TRUE(log.Messages().empty());
}

// Reuses the Android setup, then lets the stub shell take over the answering side.
class StubShellTest : public BridgeTest {};

// The stub receives all four requests, and the first three get a reply while the report is only
// logged. By default it reports Wifi, grants the install permission and finishes the update; the
// microphone is granted as well.
TEST_F(StubShellTest, AnswersWithDefaults) {
    auto shell = Engine::Shell::StubShell::Install();
    LogCapture log;
    helper->PullNetState();
    helper->RequestInstallPermission();
    helper->RequestHMUpdate(false);
    helper->SendReport(40005);
    EXPECT_EQ(shell->Requests().size(), 4u);
    EXPECT_TRUE(log.Contains("StubShell: report_addRes {\"code\":40005}", LogType::Log));
    // Replies are queued, so the states are checked only after a frame has run.
    RunFrames(1);
    EXPECT_EQ(helper->GetNetState(), Net::Wifi);
    EXPECT_EQ(helper->GetEInstallPermission(), Inst::Granted);
    EXPECT_EQ(helper->GetEHMUpdate(), HM::Done);
    helper->RequestMicrophone();
    RunFrames(1);
    EXPECT_TRUE(helper->GetHasMicrophone());
}

TEST_F(StubShellTest, ConfigFileChangesTheAnswers) {
    // The net state is given as a number and the other two as strings; both forms are accepted.
    // Each value is the opposite of the default outcome, so a setting that was ignored would show.
    auto path = dir->path() / "shell.json";
    std::ofstream(path) << R"({"netState": -1, "installPermission": "0", "hmUpdate": "2",
                               "permissions": {"android.permission.RECORD_AUDIO": "deniedForGood"}})";
    auto shell = Engine::Shell::StubShell::Install(Engine::Shell::StubShellConfig::Load(path.string()));
    int never = 0;
    helper->onPermissionDeniedAndDontAskAgain.Add([&](EPermissionType) { ++never; });
    helper->PullNetState();
    helper->RequestInstallPermission();
    helper->RequestHMUpdate(true);
    helper->RequestMicrophone();
    RunFrames(1);
    EXPECT_EQ(helper->GetNetState(), Net::None);
    EXPECT_EQ(helper->GetEInstallPermission(), Inst::Denied);
    EXPECT_EQ(helper->GetEHMUpdate(), HM::Cancle);
    // The permission entry is keyed by its full Android name and leads to the "never ask again"
    // event, raised once.
    EXPECT_EQ(never, 1);
}

// A wrong config must not stop the stub. The unknown answer "maybe" is logged and the result has
// no permissions and the default net state "1"; a missing file is logged too and does not throw.
TEST_F(StubShellTest, BadConfigGivesDefaults) {
    LogCapture log;
    auto c = Engine::Shell::StubShellConfig::Parse(R"({"permissions": {"x": "maybe"}})");
    EXPECT_TRUE(log.Contains("StubShell: bad config ignored", LogType::Error));
    EXPECT_TRUE(c.permissions.empty());
    EXPECT_EQ(c.netState, "1");
    Engine::Shell::StubShellConfig::Load((dir->path() / "missing.json").string());
    EXPECT_TRUE(log.Contains("StubShell: config file not found", LogType::Error));
}

}  // namespace
