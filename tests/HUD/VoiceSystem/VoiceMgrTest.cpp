/*
 * Checks the voice manager through its script interface: the answers it gives without an engine,
 * the order of its set-up calls, the release of the engine, microphone permission, and its hold on
 * the transcriber. Where order matters, a probe engine takes the place of the default one, notes
 * each call and passes it on, so real results still come back. The probe also writes to the log
 * that the transcriber uses, and so one list of lines shows which of the two acted first. UseProbe
 * has to come before vm:Init.
 */
#include <gtest/gtest.h>

#include "HUD/VoiceSystem/ChatAudioSystem/ChatAudioMgr.h"
#include "VoiceFixture.h"
#include "platform/core/Application.h"

using namespace VoiceTest;
using namespace Engine::Voice;

namespace {

// The platform engine, with the set-up calls written down (and logged, to order them against other lines).
class ProbeEngine : public RtcEngine {
public:
    // The list is borrowed, not owned, and has to outlive the engine. It is a member of the test,
    // which still exists when TearDown removes the world.
    explicit ProbeEngine(std::vector<std::string>* calls) : mCalls(calls) {}
    // Enum values are noted as numbers, so the expected list can be compared as plain strings. The
    // call is noted before it is passed on and therefore appears even if the engine refuses it.
    int Initialize(const EngineContext& c) override {
        Note("Initialize " + c.appId + " " + std::to_string(static_cast<int>(c.channelProfile)) + " " +
             std::to_string(static_cast<int>(c.audioScenario)) + " " + std::to_string(c.areaCode));
        return RtcEngine::Initialize(c);
    }
    // The comma operator runs Note first and then returns the engine's own result, so the probe
    // changes no return value.
    int EnableAudio() override { return Note("EnableAudio"), RtcEngine::EnableAudio(); }
    int SetClientRole(ClientRole r) override {
        return Note("SetClientRole " + std::to_string(static_cast<int>(r))), RtcEngine::SetClientRole(r);
    }
    int RegisterEventHandler(IEventHandler* h) override {
        // Notes only whether there is a handler, since its address would differ from run to run.
        return Note(std::string("RegisterEventHandler ") + (h ? "handler" : "null")), RtcEngine::RegisterEventHandler(h);
    }
    int EnableAudioVolumeIndication(int i, int s, bool v) override {
        Note("EnableAudioVolumeIndication " + std::to_string(i) + " " + std::to_string(s) + " " + (v ? "true" : "false"));
        return RtcEngine::EnableAudioVolumeIndication(i, s, v);
    }
    int SetAudioScenario(AudioScenario s) override {
        return Note("SetAudioScenario " + std::to_string(static_cast<int>(s))), RtcEngine::SetAudioScenario(s);
    }
    int RegisterAudioFrameObserver(IAudioFrameObserver* o, int p, int m) override {
        Note(std::string("RegisterAudioFrameObserver ") + (o ? "observer" : "null") + " " + std::to_string(p) + " " +
             std::to_string(m));
        return RtcEngine::RegisterAudioFrameObserver(o, p, m);
    }
    int SetRecordingAudioFrameParameters(int r, int c, int m, int n) override {
        Note("SetRecordingAudioFrameParameters " + std::to_string(r) + " " + std::to_string(c) + " " +
             std::to_string(m) + " " + std::to_string(n));
        return RtcEngine::SetRecordingAudioFrameParameters(r, c, m, n);
    }
    int UpdateChannelMediaOptions(const ChannelMediaOptions& o) override {
        return Note("UpdateChannelMediaOptions"), RtcEngine::UpdateChannelMediaOptions(o);
    }
    int LeaveChannel() override { return Note("LeaveChannel"), RtcEngine::LeaveChannel(); }

private:
    // The list keeps the arguments but the log gets only the name: "SetClientRole 2" is logged as
    // "probe SetClientRole". This keeps the app id out of the log, which InitRunsItsStepsInOrder
    // checks. A call without a space is logged whole, because find then returns npos.
    void Note(const std::string& call) {
        mCalls->push_back(call);
        Engine::Debug::Log("probe " + call.substr(0, call.find(' ')));
    }
    std::vector<std::string>* mCalls;
};

class VoiceMgrTest : public VoiceFixture {
protected:
    void UseProbe() {
        // Has to be set before the manager creates its engine. The lambda holds `this` in a static
        // member, which TearDown clears.
        Tarvik::RtcVoiceSystem::sCreateEngine = [this] { return std::make_shared<ProbeEngine>(&calls); };
    }
    // Log lines in order, of those that contain one of the needles.
    std::vector<std::string> Lines(const std::vector<std::string>& needles) const {
        std::vector<std::string> out;
        for (const auto& m : log->Messages())
            for (const auto& n : needles)
                if (m.condition.find(n) != std::string::npos) {
                    out.push_back(m.condition);
                    // A line that contains several needles is listed once.
                    break;
                }
        return out;
    }
    std::vector<std::string> calls;
};

// Joins every answer into one string. table.concat takes only strings and numbers, so the boolean
// answers go through tostring. The order has to agree with the expected string in
// NotInitialisedAnswersNotAvailable.
const char* kGuardedCalls = R"(
local o = Host.Tarvik.Voice.ChannelMediaOptions()
local echo = Host.Tarvik.Voice.EchoTestConfiguration()
return table.concat({
  tostring(vm:GetInitStatus()), vm:UnInit(), vm:UpdateChannelMediaOptions(o), vm:JoinChannel('t', 'c', 1, ''),
  vm:LeaveChannel(), vm:SetPlayVolume(50), vm:SetUserPlayVolume(1, 50), vm:SetAINSMode(true),
  vm:SetRecordingSignalVolume(50), vm:Pause(), vm:Resume(), vm:RenewToken('t'), vm:StartEchoTest(echo),
  vm:StopEchoTest(), vm:SetEnableSpeakerphone(true), tostring(vm:IsSpeakerphoneEnabled()),
  tostring(vm:GetHasMicrophone()), vm:EnableLocalAudio(true), vm:MuteLocalAudioStream(true),
  vm:MuteRemoteAudioStream(1, true), vm:StartAudioMixing('a.wav', false, 1), vm:StartAudioMixing('a.wav', false, 1, 0),
  vm:StopAudioMixing(), vm:PauseAudioMixing(), vm:ResumeAudioMixing(), vm:AdjustAudioMixingVolume(50),
  vm:GetAudioMixingDuration(), vm:GetAudioMixingCurrentPosition(), vm:SetAudioMixingPosition(0),
  vm:MuteAllRemoteAudioStreams(true)}, ' ')
)";

std::string Repeat(const std::string& s, int n) {
    std::string out;
    // Puts the space between items only: Repeat("x", 3) gives "x x x".
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + s;
    return out;
}

TEST_F(VoiceMgrTest, NotInitialisedAnswersNotAvailable) {
    AddVoiceMgr();
    const std::string na = "-999999";
    // Follows the order of kGuardedCalls: GetInitStatus, 14 numbers from UnInit to
    // SetEnableSpeakerphone, two booleans, then 13 numbers from EnableLocalAudio to
    // MuteAllRemoteAudioStreams. A call added there has to be counted here.
    const std::string want = "false " + Repeat(na, 14) + " false false " + Repeat(na, 13);
    EXPECT_EQ(Eval<std::string>(kGuardedCalls), want);
    EXPECT_EQ(Eval<std::string>("return vm:GetVersion()"), "");
    EXPECT_FALSE(Eval<bool>("return vm.InitState"));
    EXPECT_EQ(Eval<int>("return Host.Tarvik.VoiceSystem.EErrorType.Default"), -999999);
    // Checks two constants with one number: 16000 * 10 + 1 = 160001 means a sample rate of 16000
    // and one channel.
    EXPECT_EQ(Eval<int>("return Host.Tarvik.VoiceSystem.SampleRate * 10 + Host.Tarvik.VoiceSystem.Channel"), 160001);
}

// A component on an inactive object has not woken; it still answers.
TEST_F(VoiceMgrTest, ComponentThatHasNotWoken) {
    auto* go = Engine::GameObject::Create("Asleep");
    // Has to come before AddComponent, because a component added to an active object would wake at
    // once.
    go->SetActive(false);
    auto* vm = go->AddComponent<Tarvik::VoiceMgr>();
    EXPECT_EQ(vm->GetVersion(), "");
    EXPECT_EQ(vm->JoinChannel("t", "c", 1, ""), -999999);
    auto* chat = go->AddComponent<Tarvik::ChatAudioMgr>();
    EXPECT_EQ(chat->GetMicVolume(), -1);
    EXPECT_EQ(chat->GetFilePath(std::string("n")).value_or(""), Engine::Application::persistentDataPath() + "/n.voice");
    Engine::Object::DestroyImmediate(go);
}

TEST_F(VoiceMgrTest, MicrophoneThroughTheBridge) {
    auto* vm = AddVoiceMgr();
    // The back-end is asked directly, because before Init the manager answers GetHasMicrophone
    // with false by itself and the bridge would never be reached.
    Tarvik::VoiceSystem* back = vm->BackEnd();
    // No bridge: an error line, no microphone, nothing asked.
    EXPECT_FALSE(back->GetHasMicrophone());
    EXPECT_TRUE(log->Contains("NativeHelper.Get() is null !!", Engine::LogType::Error));
    Run("vm:RequestMicrophone()");
    EXPECT_FALSE(back->HasPermissionHandlers());

    auto* bridge = Engine::GameObject::Create("Bridge")->AddComponent<ProbeBridge>();
    struct Case { const char* what; bool held; int requests; bool subscribed; };
    // With the permission held nothing is asked and no handler stays behind. Without it there is
    // one request, and the handlers wait for the answer.
    const Case cases[] = {{"permission held", true, 0, false}, {"not held", false, 1, true}};
    for (const auto& c : cases) {
        bridge->hasMicrophone = c.held;
        bridge->requests = 0;
        Run("vm:RequestMicrophone()");  // not guarded: also before Init
        EXPECT_EQ(bridge->requests, c.requests) << c.what;
        EXPECT_EQ(back->HasPermissionHandlers(), c.subscribed) << c.what;
    }
    // The first answer, for any permission, unsubscribes all three.
    bridge->InvokePermissionDenied(Tarvik::EPermissionType::Camera);
    EXPECT_FALSE(back->HasPermissionHandlers());
    Run("vm:RequestMicrophone()");
    // The request above subscribed again; this time a grant ends the wait, where a denial did
    // before.
    bridge->InvokePermissionGranted(Tarvik::EPermissionType::Microphone);
    EXPECT_FALSE(back->HasPermissionHandlers());
}

TEST_F(VoiceMgrTest, InitRunsItsStepsInOrder) {
    UseProbe();
    AddVoiceMgr();
    EXPECT_EQ(Eval<int>("return vm:Init('app-1', rec)"), 0);
    // Initialize has to lead, as the other calls need a working engine. The last line asks for
    // mono frames of 16384 samples at 16000 Hz, 1.024 s each, which are the 32768-byte frames the
    // transcriber tests expect at the gateway.
    const std::vector<std::string> want = {
        "Initialize app-1 1 3 -1",
        "EnableAudio",
        "SetClientRole 2",
        "RegisterEventHandler handler",
        "EnableAudioVolumeIndication 200 3 true",
        "SetAudioScenario 5",
        "RegisterAudioFrameObserver observer 2 0",
        "SetRecordingAudioFrameParameters 16000 1 0 16384",
    };
    EXPECT_EQ(calls, want);
    EXPECT_TRUE(Eval<bool>("return vm.InitState"));
    EXPECT_TRUE(Eval<bool>("return vm:GetInitStatus()"));
    EXPECT_EQ(Eval<std::string>("return vm:GetVersion()"), RtcEngine::kVersion);
    EXPECT_TRUE(log->Contains(std::string("RtcVoiceSystem Init, version:") + RtcEngine::kVersion));
    EXPECT_FALSE(LoggedAny("app-1")) << "the app id is never logged";
}

TEST_F(VoiceMgrTest, LifecycleResults) {
    AddVoiceMgr();
    // An empty app id fails in the engine.
    EXPECT_EQ(Eval<int>("return vm:Init('', rec)"), static_cast<int>(ErrorCode::InvalidAppId));
    EXPECT_FALSE(Eval<bool>("return vm.InitState"));
    // The engine that failed to initialise must not stay alive.
    EXPECT_EQ(RtcEngine::LiveCount(), 0);
    // Twice: one live engine.
    EXPECT_EQ(Eval<int>("return vm:Init('app', rec)"), 0);
    EXPECT_EQ(Eval<int>("return vm:Init('app', rec)"), 0);
    EXPECT_EQ(RtcEngine::LiveCount(), 1);
    // Not offered by this back-end, even when initialised.
    EXPECT_EQ(Eval<std::string>("return vm:Pause() .. ' ' .. vm:Resume() .. ' ' .. vm:SetEnableSpeakerphone(true) .. ' ' .. tostring(vm:IsSpeakerphoneEnabled())"),
              "-999999 -999999 -999999 false");
    // Shows that the refusals above belong to those calls and not to a missing engine.
    EXPECT_EQ(Eval<int>("return vm:SetPlayVolume(80)"), 0);
    // After UnInit nothing reaches the released engine.
    EXPECT_EQ(Eval<int>("return vm:UnInit()"), 0);
    EXPECT_FALSE(Eval<bool>("return vm.InitState"));
    EXPECT_EQ(RtcEngine::LiveCount(), 0);
    EXPECT_EQ(Eval<int>("return vm:JoinChannel('t', 'c', 1, '')"), -999999);
    EXPECT_EQ(Eval<std::string>("return vm:GetVersion()"), "");
    EXPECT_TRUE(log->Contains("RtcVoiceSystem UnInit, speakerphone:False"));
    EXPECT_TRUE(log->Contains("RtcVoiceSystem released, speakerphone:False"));
    // Destroying the component releases a live engine.
    EXPECT_EQ(Eval<int>("return vm:Init('app', rec)"), 0);
    // No UnInit this time: removing the object alone has to release the engine.
    Engine::Object::DestroyImmediate(Tarvik::VoiceMgr::Get()->gameObject());
    EXPECT_EQ(RtcEngine::LiveCount(), 0);
}

TEST_F(VoiceMgrTest, PublishingStartsTheTranscriberFirstAndLeavingStopsIt) {
    UseProbe();
    AddVoiceMgr();
    Run("vm:Init('app', rec)");
    // No transcriber: the calls go on without it.
    Run("local o = Host.Tarvik.Voice.ChannelMediaOptions() o.publishMicrophoneTrack = true vm:UpdateChannelMediaOptions(o)");
    EXPECT_FALSE(LoggedAny("【语音识别】"));
    AddTranslator();
    // Cleared before each step, so that the lines compared next come from that step alone.
    log->Clear();
    Run("local o = Host.Tarvik.Voice.ChannelMediaOptions() o.publishMicrophoneTrack = true vm:UpdateChannelMediaOptions(o)");
    // The transcriber's line has to come first, so it is already starting when the engine begins
    // to publish.
    EXPECT_EQ(Lines({"【语音识别】", "probe "}),
              (std::vector<std::string>{"【语音识别】上麦", "probe UpdateChannelMediaOptions"}));
    EXPECT_EQ(Events(), (std::vector<std::string>{"PullToken()"})) << "no cached credentials";
    // With a live task, false stops it before the engine call; so does leaving.
    Run("vt:SetToken('gw token/1', 'key-1', " + std::to_string(kNow + 600) + ")");
    // A wait of 0 ms only looks and does not block, so Pump keeps running frames between the
    // looks.
    ASSERT_TRUE(Pump([&] { return gateway->WaitMessages(1, std::chrono::milliseconds(0)); }));
    // A task id has 32 characters; once it is there, the translator has a task that can be
    // stopped.
    ASSERT_TRUE(Pump([&] { return Tarvik::VoiceTranslateRealTime::Get()->TaskId().size() == 32; }));
    log->Clear();
    Run("local o = Host.Tarvik.Voice.ChannelMediaOptions() o.publishMicrophoneTrack = false vm:UpdateChannelMediaOptions(o)");
    EXPECT_EQ(Lines({"【语音识别】下麦", "probe "}),
              (std::vector<std::string>{"【语音识别】下麦", "probe UpdateChannelMediaOptions"}));
    Run("vt:SetToken('gw token/1', 'key-1', " + std::to_string(kNow + 600) + ")");
    ASSERT_TRUE(gateway->WaitConnections(2));
    // The third text is the second start, after start and stop of the first task, so a live task
    // exists before the channel is left.
    ASSERT_TRUE(Pump([&] { return gateway->Texts().size() >= 3; }));
    log->Clear();
    Run("vm:LeaveChannel()");
    EXPECT_EQ(Lines({"【语音识别】下麦", "probe "}), (std::vector<std::string>{"【语音识别】下麦", "probe LeaveChannel"}));
    // Leaving again: the transcriber is idle, stopping it does nothing.
    log->Clear();
    Run("vm:LeaveChannel()");
    // Only the engine call remains, which shows that an idle transcriber neither logs nor sends
    // when it is stopped.
    EXPECT_EQ(Lines({"【语音识别】", "probe "}), (std::vector<std::string>{"probe LeaveChannel"}));
}

}  // namespace
