/*
 * Drives the published C++ types from Lua source and checks the outcome on both sides of the
 * binding. The fixture feeds the settings a fixed text, opens a Lua state and publishes the types
 * under Host.Tarvik. Each test runs a chunk that stores its findings in Lua globals, then reads
 * those globals back or inspects the C++ objects. Component singletons have to be created in C++
 * before a chunk asks for them. The settings reader and the Java runtime are process-wide, so they
 * are put back after each test.
 */
#include <gtest/gtest.h>

#include "BaseFrame/Common/AndroidNativeHelper.h"
#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/BaseFrameCommonLua.h"
#include "BaseFrame/Common/CoManager.h"
#include "BaseFrame/Common/WebGLBridge.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/lua/Lua.h"
#include "platform/shell/AndroidJava.h"
#include "support/EngineFixture.h"

using namespace Tarvik;
namespace Android = Engine::Android;

namespace {

class BaseFrameLuaTest : public TestSupport::EngineFixture {
protected:
    // The reader is in place before Reset, so later settings lookups use this text: nation SA, and
    // two attached DLCs from "a,b". Publishing comes last because it needs the open Lua state.
    void SetUp() override {
        EngineFixture::SetUp();
        AppSettings::SetResourceReader([] { return std::string("channel\tOfficial\nnation\tSA\nattachDLCs\ta,b\n"); });
        AppSettings::Reset();
        lua = std::make_unique<Engine::Lua::LuaState>();
        PublishBaseFrameCommon(*lua);
    }
    // The Lua state goes first, while the engine objects its scripts may still refer to exist. The
    // base TearDown runs last for the same reason.
    void TearDown() override {
        lua.reset();
        AppSettings::SetResourceReader(nullptr);
        AppSettings::Reset();
        Android::JavaRuntime::Set(nullptr);
        EngineFixture::TearDown();
    }
    void Run(const std::string& code) { lua->DoString(code, "test"); }
    template <class R> R Eval(const std::string& code) { return lua->Eval<R>(code, "test"); }
    std::unique_ptr<Engine::Lua::LuaState> lua;
};

TEST_F(BaseFrameLuaTest, SettingsAndEnums) {
    EXPECT_TRUE(Eval<bool>("return Host.Tarvik.AppSettings.IsOfficial()"));
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.AppSettings.GetCurNation()"), "SA");
    EXPECT_EQ(Eval<int>("return Host.Tarvik.EAppChannel.HM"), 6);
    EXPECT_EQ(Eval<int>("return Host.Tarvik.EAppLang.ZH"), 3);
    EXPECT_EQ(Eval<int>("return Host.Tarvik.EDomain.Voice"), 6);
    EXPECT_EQ(Eval<int>("return Host.Tarvik.EQualitySetting.High"), 1);
    EXPECT_EQ(Eval<int>("return Host.Tarvik.EAppNation.OMN"), 10);
    EXPECT_EQ(Eval<int>("return Host.Tarvik.EPermissionType.InstallPermission"), 7);
    EXPECT_EQ(Eval<int>("return Host.Tarvik.AppSettings.GetAttachDLCs().Count"), 2);
    // The channel is passed as number text, and "5" is one that counts as an iOS channel.
    Run("Host.Tarvik.AppSettings.SetChannel('5')");
    EXPECT_TRUE(AppSettings::IsIOSChannel());
    // A plain Lua table is converted to the C++ list, so its three entries replace the two from
    // the settings text.
    Run("Host.Tarvik.AppSettings.SetAttachDLCs({'x', 'y', 'z'})");
    EXPECT_EQ(AppSettings::GetAttachDLCs().size(), 3u);
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.AppSettings.GetDLCVersion(nil)"), "1.0.0");
    // The list keeps its zero-based index in Lua, unlike a Lua table, whose first element is at 1.
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.AppSettings.GetChannelList()[0]"), "Google");
    EXPECT_TRUE(Eval<bool>("return Host.Tarvik.AppSettings.GetAppVersion() == nil"));
    // Internal accessors stay hidden.
    EXPECT_TRUE(Eval<bool>("return not pcall(function() return Host.Tarvik.AppSettings.GetValue('channel') end)"));
}

// Sends requests out to Java and feeds replies in through one Lua handle. Handlers are added with
// '+' and removed with '-', and removal needs the same function value, which is why onNet is a
// named local.
TEST_F(BaseFrameLuaTest, BridgeCallsEventsAndSingleton) {
    auto java = std::make_shared<Android::RecordingJavaRuntime>();
    java->AddClass("com.vantle.pellory.JavaBridge");
    Android::JavaRuntime::Set(java);
    auto* helper = Engine::GameObject::Create("AndroidNativeHelper")->AddComponent<AndroidNativeHelper>();
    Run(R"(
        local h = Host.Tarvik.Singleton_NativeHelper.Get()
        states = {}
        progress = nil
        local function onNet(s) states[#states + 1] = s end
        h:onNetStateBack('+', onNet)
        h:onDownloadProgressChange('+', function(t, c) progress = t .. '/' .. c end)
        h:SendReport(40002)
        h:OpenUrl(nil)
        h:OnReceiveMsg('{"name":"csharpGetNetState","data":"1"}')
        h:onNetStateBack('-', onNet)
        h:OnReceiveMsg('{"name":"csharpGetNetState","data":"-1"}')
        h:OnReceiveMsg('{"name":"DownloadProgress","data":"100-40"}')
        wifi = h:GetNetState() == Host.Tarvik.NativeHelper.ENetState.None
    )");
    // Only SendReport and OpenUrl reach Java. Receiving messages and reading the cached net state
    // make no call.
    ASSERT_EQ(java->Calls().size(), 2u);
    EXPECT_EQ(std::get<std::string>(java->Calls()[0].args[0]),
              "{\n  \"msgtype\": \"report_addRes\",\n  \"data\": {\n    \"code\": 40002\n  }\n}");
    EXPECT_EQ(std::get<std::string>(java->Calls()[1].args[0]),
              "{\n  \"msgtype\": \"openWeb\",\n  \"data\": {\n    \"url\": null\n  }\n}");
    // The handler was removed before the "-1" reply, so only the first reply was recorded. Its
    // data "1" means Wifi, which Lua sees as the number 2.
    EXPECT_EQ(Eval<int>("return #states"), 1);
    EXPECT_EQ(Eval<int>("return states[1]"), 2);
    EXPECT_EQ(Eval<std::string>("return progress"), "100/40");
    // The second reply still changed the cached state to None although nobody was listening; the
    // global named wifi holds the result of that comparison.
    EXPECT_TRUE(Eval<bool>("return wifi"));
    EXPECT_EQ(helper->GetNetState(), NativeHelper::ENetState::None);
}

// A Lua error in one handler must not stop the handlers after it or escape into the C++ caller.
// The failing handler is added first, so "pay:ok" in got proves that the second one still ran.
TEST_F(BaseFrameLuaTest, ScriptErrorInAHandlerIsLogged) {
    auto* helper = Engine::GameObject::Create("AndroidNativeHelper")->AddComponent<AndroidNativeHelper>();
    Run(R"(
        local h = Host.Tarvik.Singleton_NativeHelper.Get()
        h:onReceiveMsgEvent('+', function(n, d) error('bad handler') end)
        h:onReceiveMsgEvent('+', function(n, d) got = n .. ':' .. d end)
    )");
    Engine::LogCapture log;
    helper->OnReceiveMsg(R"({"name":"pay","data":"ok"})");
    EXPECT_TRUE(log.Contains("bad handler", Engine::LogType::Exception)) << log.Dump();
    EXPECT_EQ(Eval<std::string>("return got"), "pay:ok");
    // An operator other than '+' or '-' raises a Lua error, which pcall turns into false.
    EXPECT_TRUE(Eval<bool>("return not pcall(function() Host.Tarvik.Singleton_NativeHelper.Get():onNetStateBack('*', print) end)"));
}

TEST_F(BaseFrameLuaTest, PageBridgeHelpersAndSingletonObject) {
    Engine::GameObject::Create("WebGLBridge")->AddComponent<WebGLBridge>();
    auto* co = Engine::GameObject::Create("CoManager")->AddComponent<CoManager>();
    Run(R"(
        local b = Host.Tarvik.Singleton_WebGLBridge.Get()
        b:JsCallApp('{"MsgType":"url","Msg":"http://x/?room=7"}')
        room = b:GetUrlParam('room')
        missing = b:GetUrlParam('nope')
        ok = pcall(function() b:JsCallApp('nope') end)
    )");
    // The page address arrives as a "url" message and its query is searched by name: "?room=7"
    // gives "7". An absent name gives an empty string, not nil.
    EXPECT_EQ(Eval<std::string>("return room"), "7");
    EXPECT_EQ(Eval<std::string>("return missing"), "");
    // Text that is not JSON surfaces as a Lua error instead of being swallowed.
    EXPECT_FALSE(Eval<bool>("return ok"));
    EXPECT_TRUE(Eval<bool>("return Host.Tarvik.SingletonObject_CoManager.Instance == Host.Tarvik.Singleton_CoManager.Get()"));
    EXPECT_EQ(Eval<CoManager*>("return Host.Tarvik.SingletonObject_CoManager.Instance"), co);
    EXPECT_TRUE(Eval<bool>("return Host.Tarvik.Extensions.IsNull(nil)"));
    EXPECT_FALSE(Eval<bool>("return Host.Tarvik.Extensions.IsNull(Host.Tarvik.Singleton_CoManager.Get())"));
    EXPECT_FALSE(Eval<bool>("return Host.Tarvik.Extensions.IsDestroyed(1)"));
    EXPECT_TRUE(Eval<bool>("local s = Host.Tarvik.Extensions.GetRandomIntString() return #s >= 1 and #s <= 9"));
    // An unknown layer gives bit 31, the sign bit of a 32-bit int. Casting to unsigned makes the
    // comparison independent of the sign.
    EXPECT_EQ(static_cast<unsigned>(Eval<long long>("return Host.Tarvik.ComponentExtension.NameToLayerMask('nope')")), 1u << 31);
}

}  // namespace
