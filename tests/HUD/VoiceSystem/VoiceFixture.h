/*
 * Ties scripts, engine components and local servers together for the voice tests. SetUp starts the
 * servers, points the engine defaults and the gateway setting at them, fixes the Unix time and
 * binds the recorder; TearDown takes it apart again, the world before the servers. A test adds a
 * manager or translator, calls it from Lua through `vm` or `vt`, and runs frames until a server or
 * the recorder shows the outcome. Pump waits for a condition within a limit of real time, while
 * Advance runs a fixed stretch of world time.
 */
#pragma once
// The script host with the voice classes, a script class that records every callback it gets into `events`, a
// voice room server and a speech gateway on 127.0.0.1, and a manual clock for the timers.
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/DateTime.h"
#include "BaseFrame/Common/WinNativeHelper.h"
#include "HUD/EasyLua/ScriptHostFixture.h"
#include "HUD/VoiceSystem/VoiceSystem/RtcVoiceSystem.h"
#include "HUD/VoiceSystem/VoiceSystem/VoiceMgr.h"
#include "HUD/VoiceSystem/VoiceSystemLua.h"
#include "HUD/VoiceSystem/VoiceTranslateRealtime/VoiceTranslateRealTime.h"
#include "platform/core/Debug.h"
#include "support/peers/GatewayPeer.h"
#include "support/peers/VoiceRoomPeer.h"

namespace VoiceTest {

// Records "Name(arg,arg...)": records by their kind (connection "conn", statistics "stats", remote statistics
// "rstats", role options "roleopts", lists "list"), other values as tostring gives them.
inline const char* kRecorderClass = R"(---@class VoiceRec
VoiceRec = {}
local kinds = {{'channelId', 'conn'}, {'duration', 'stats'}, {'receivedBytes', 'rstats'},
               {'audienceLatencyLevel', 'roleopts'}, {'Count', 'list'}}
local function d(v)
  if type(v) ~= 'userdata' then return tostring(v) end
  for _, k in ipairs(kinds) do
    local ok, x = pcall(function() return v[k[1]] end)
    if ok and x ~= nil then return k[2] end
  end
  return 'userdata'
end
local names = {'OnJoinChannelSuccess', 'OnLeaveChannel', 'OnUserJoined', 'OnUserOffline', 'OnError',
  'OnConnectionLost', 'OnConnectionStateChanged', 'OnRtcStats', 'OnUserMuteAudio', 'OnRequestToken',
  'OnTokenPrivilegeWillExpire', 'OnAudioVolumeIndication', 'OnAudioMixingPositionChanged',
  'OnAudioMixingStateChanged', 'OnClientRoleChanged', 'OnClientRoleChangeFailed', 'OnAudioPublishStateChanged',
  'OnLocalAudioStateChanged', 'OnRemoteAudioStateChanged', 'OnAudioSubscribeStateChanged', 'OnRemoteAudioStats',
  'PullToken', 'PullResult'}
for _, n in ipairs(names) do
  VoiceRec[n] = function(self, ...)
    local parts = {}
    for i = 1, select('#', ...) do parts[#parts + 1] = d(select(i, ...)) end
    events[#events + 1] = n .. '(' .. table.concat(parts, ',') .. ')'
    if fail and fail[n] then error('boom in ' .. n) end
  end
end
)";

// A platform bridge that counts microphone requests.
class ProbeBridge : public Tarvik::WinNativeHelper {
public:
    bool hasMicrophone = false;
    int requests = 0;
    bool GetHasMicrophone() override { return hasMicrophone; }
    // Only counts; no answer follows by itself. A test plays the user's reply by calling
    // InvokePermissionGranted or InvokePermissionDenied on the bridge.
    void RequestMicrophone() override { ++requests; }
};

class VoiceFixture : public ScriptHostFixture {
protected:
    static constexpr const char* kToken = "room-token";
    static constexpr const char* kChannel = "room1";
    static constexpr long long kNow = 1800000000;  // the Unix time the tests run at

    // The order matters: the servers have to exist before their addresses can go into the
    // settings, and `events` has to exist before the recorder can add to it.
    void SetUp() override {
        ScriptHostFixture::SetUp();
        Tarvik::RegisterVoiceTypes();
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishVoiceSystem);
        TestSupport::Peers::VoiceRoomPeer::Options ro;
        // JoinChannel has to use one of these tokens; kToken is the one the joining tests pass.
        ro.tokens = {{kToken, 0}, {"short-token", 40}};
        room = std::make_unique<TestSupport::Peers::VoiceRoomPeer>(ro);
        TestSupport::Peers::GatewayPeer::Options go;
        go.token = "gw token/1";
        go.appKey = "key-1";
        // One recognised sentence for every two audio frames, so a test that wants n sentences
        // sends 2n frames.
        go.framesPerSentence = 2;
        gateway = std::make_unique<TestSupport::Peers::GatewayPeer>(go);
        Engine::Voice::EngineSettings s;
        s.serverUrl = room->Url();
        s.mic.amplitude = 0.5;
        s.realtimeCapture = false;
        Engine::Voice::RtcEngine::SetDefaultSettings(s);
        // Read from the running peer, because its address is known only after it has been
        // constructed.
        Tarvik::AppSettings::SetValue(std::string(Tarvik::VoiceTranslateRealTime::kGatewaySetting), gateway->Base());
        // The clock answers in microseconds: kNow gives 1800000000000000. It does not move as
        // frames run, only when a test changes mUnixOffset. The lambda holds `this`, so TearDown
        // has to remove it before the fixture is gone.
        Tarvik::DateTime::SetClockForTests([this] { return (kNow + mUnixOffset) * 1000000; });
        // Both globals are used by the recorder. Setting fail[name] to true makes that callback
        // raise an error after it has been recorded.
        Run("events = {} fail = {}");
        // The recorder counts its arguments with select('#', ...), so a nil is written down too,
        // as in "PullResult(nil)". It tells records apart by probing for a telling field under
        // pcall, and the first kind that answers wins.
        Load(kRecorderClass);
        rec = Bound("rec", "VoiceRec.lua.txt");
        // Gives Lua its own global for the component that Bound returned to C++; AddTranslator and
        // the tests' Init calls pass it on.
        Run("rec = Host.Engine.GameObject.Find('rec'):GetComponent('Tarvik.LuaBehaviour')");
        // Created last, so the lines logged by the set-up above are not captured.
        log = std::make_unique<Engine::LogCapture>();
    }
    // The engine factory is cleared because a test's factory may hold a pointer to that test. The
    // world goes before the servers, so components that hold connections are gone before the other
    // end disappears.
    void TearDown() override {
        log.reset();
        Tarvik::RtcVoiceSystem::sCreateEngine = nullptr;
        world.reset();
        room.reset();
        gateway.reset();
        Engine::Voice::RtcEngine::SetDefaultSettings({});
        Tarvik::DateTime::SetClockForTests(nullptr);
        ScriptHostFixture::TearDown();
    }

    Tarvik::VoiceMgr* AddVoiceMgr() {
        auto* go = Engine::GameObject::Create("Voice");
        auto* vm = go->AddComponent<Tarvik::VoiceMgr>();
        Run("vm = Host.Tarvik.Singleton_VoiceMgr.Get()");
        return vm;
    }
    Tarvik::VoiceTranslateRealTime* AddTranslator() {
        auto* go = Engine::GameObject::Create("Translate");
        auto* t = go->AddComponent<Tarvik::VoiceTranslateRealTime>();
        // Attaches the recorder straight away, so PullToken and PullResult have somewhere to go
        // from the first call on.
        Run("vt = Host.Tarvik.Singleton_VoiceTranslateRealTime.Get() vt:AttachLua(rec)");
        return t;
    }

    // The recorded callbacks, then cleared.
    std::vector<std::string> Events() {
        // Copies before clearing, and no frame runs in between, so no callback is lost between two
        // calls.
        auto out = Peek();
        Run("events = {}");
        return out;
    }
    std::vector<std::string> Peek() {
        std::vector<std::string> out;
        // Lua lists start at 1, hence the loop from 1 to n inclusive.
        const int n = Eval<int>("return #events");
        for (int i = 1; i <= n; ++i) out.push_back(Eval<std::string>("return events[" + std::to_string(i) + "]"));
        return out;
    }
    // The pattern has to match the whole entry, not a part of it, and the parentheses of a call
    // need escaping, as in PullToken\(\).
    bool Seen(const std::string& pattern) {
        const std::regex re(pattern);
        for (const auto& e : Peek())
            if (std::regex_match(e, re)) return true;
        return false;
    }
    size_t CountSeen(const std::string& pattern) {
        const std::regex re(pattern);
        size_t n = 0;
        for (const auto& e : Peek()) n += std::regex_match(e, re);
        return n;
    }
    // Frames of 1/60 s with a short real sleep until pred holds (at most 10 s of real time).
    bool Pump(const std::function<bool()>& pred, double seconds = 10) {
        return PumpRealTime(pred, seconds, std::chrono::microseconds(500));
    }
    bool PumpSeen(const std::string& pattern) {
        return Pump([&] { return Seen(pattern); });
    }
    // Rounds to whole frames of 1/60 s: 0.1 s gives 6 and 2.2 s gives 132. The short sleep lets
    // socket threads work between frames, yet world time still runs far ahead of real time, so
    // anything that needs real time to arrive belongs in Pump.
    void Advance(double seconds) {
        const int frames = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    // Searches for plain text anywhere in the captured lines, which suits checks that a secret
    // appears nowhere.
    bool LoggedAny(const std::string& needle) const {
        for (const auto& m : log->Messages())
            if (m.condition.find(needle) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<TestSupport::Peers::VoiceRoomPeer> room;
    std::unique_ptr<TestSupport::Peers::GatewayPeer> gateway;
    std::unique_ptr<Engine::LogCapture> log;
    Tarvik::LuaBehaviour* rec = nullptr;
    // Seconds added to kNow by the test clock.
    long long mUnixOffset = 0;
};

}  // namespace VoiceTest
