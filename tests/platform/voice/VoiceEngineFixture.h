/*
 * Gives the voice tests their shared parts: recorders for events and captured frames, a level
 * measure, and a fixture that takes an engine from creation through joining to publishing. Events
 * turn into text lines, which both the waiting predicates and the assertions search by prefix. The
 * steps depend on one another: MakeEngine comes before Join, and Join before Publish.
 */
#pragma once
// A world on a manual clock, a voice room server and an engine whose capture follows the world's clock; frames
// run with a short real sleep so the socket I/O keeps up.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/voice/MicSignal.h"
#include "platform/voice/VoiceEngine.h"
#include "platform/audio/AudioSystem.h"
#include "support/AudioSignals.h"
#include "support/EngineFixture.h"
#include "support/ToneWav.h"
#include "support/peers/VoiceRoomPeer.h"

namespace VoiceTest {

using namespace Engine::Voice;

// Every event as a line: name and the arguments that do not vary with timing.
class Recorder : public IEventHandler {
public:
    std::vector<std::string> lines;
    // Volume indications are kept as values and not as lines, because tests compare the numbers.
    std::vector<std::vector<AudioVolumeInfo>> volumes;
    // The match is tried at the start of a line only, so "state 5" finds "state 5 5" but not
    // "mixState 5 1". A trailing space, as in "join ", ends the name; a number at the end of a
    // prefix also matches longer numbers.
    bool Has(const std::string& prefix) const {
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    void Add(std::string l) { lines.push_back(std::move(l)); }

    void OnJoinChannelSuccess(const RtcConnection& c, int) override { Add("join " + c.channelId + " " + std::to_string(c.localUid)); }
    void OnLeaveChannel(const RtcConnection& c, const RtcStats& s) override { Add("leave " + c.channelId + " " + std::to_string(s.duration)); }
    void OnUserJoined(const RtcConnection&, std::uint32_t uid, int) override { Add("userJoined " + std::to_string(uid)); }
    void OnUserOffline(const RtcConnection&, std::uint32_t uid, UserOfflineReason r) override {
        Add("userOffline " + std::to_string(uid) + " " + std::to_string(static_cast<int>(r)));
    }
    void OnError(int err, const std::string& msg) override { Add("error " + std::to_string(err) + " " + msg); }
    void OnConnectionLost(const RtcConnection&) override { Add("lost"); }
    void OnConnectionStateChanged(const RtcConnection&, ConnectionState s, ConnectionChangedReason r) override {
        Add("state " + std::to_string(static_cast<int>(s)) + " " + std::to_string(static_cast<int>(r)));
    }
    void OnRtcStats(const RtcConnection&, const RtcStats&) override { Add("stats"); }
    void OnRequestToken(const RtcConnection&) override { Add("requestToken"); }
    void OnTokenPrivilegeWillExpire(const RtcConnection&, const std::string& t) override { Add("willExpire " + t); }
    void OnAudioVolumeIndication(const RtcConnection&, const std::vector<AudioVolumeInfo>& v, std::uint32_t, int) override {
        volumes.push_back(v);
    }
    void OnAudioMixingPositionChanged(long long p) override { Add("mixPosition " + std::to_string(p)); }
    void OnAudioMixingStateChanged(AudioMixingState s, AudioMixingReason r) override {
        Add("mixState " + std::to_string(static_cast<int>(s)) + " " + std::to_string(static_cast<int>(r)));
    }
};

// Frames handed to the observer, with the thread that handed them.
class FrameSink : public IAudioFrameObserver {
public:
    // Runs on the engine's thread and not the test's, hence the lock. The buffer is copied, so the
    // frame need not outlive the call.
    bool OnRecordAudioFrame(const std::string&, const AudioFrame& f) override {
        std::lock_guard lock(mutex);
        frames.push_back(f.buffer);
        threads.push_back(std::this_thread::get_id());
        return true;
    }
    size_t Size() {
        std::lock_guard lock(mutex);
        return frames.size();
    }
    // Guards both vectors. Code that reads them directly must hold it, and must not call Size()
    // meanwhile, since the mutex isn't recursive.
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::thread::id> threads;
};

// Root mean square of the samples from index `from` on, or 0 when none are left. A sine of
// amplitude 0.5 gives 0.5 / sqrt(2), about 0.354, the level many tests expect.
inline double Rms(const std::vector<float>& x, size_t from = 0) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < x.size(); ++i, ++n) sum += static_cast<double>(x[i]) * x[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

using TestSupport::WriteToneWav;

class VoiceEngineFixture : public TestSupport::EngineFixture {
protected:
    static constexpr const char* kToken = "tok-1";
    static constexpr const char* kChannel = "room1";

    void SetUp() override {
        EngineFixture::SetUp();
        TestSupport::Peers::VoiceRoomPeer::Options o;
        // The number beside a token is its lifetime in seconds; tok-short lasts 40.
        o.tokens = {{kToken, 0}, {"tok-short", 40}};
        // The room has to exist before the settings are filled in, because they take its address.
        room = std::make_unique<TestSupport::Peers::VoiceRoomPeer>(o);
        EngineSettings s;
        s.serverUrl = room->Url();
        s.mic.kind = MicSource::Kind::Tone;
        s.mic.frequency = 440;
        s.mic.amplitude = 0.5;
        // Capture then yields samples as frames advance, which makes it possible to compare them
        // exactly.
        s.realtimeCapture = false;
        // The defaults are shared by the whole process, so they are set before an engine is
        // created and put back in TearDown.
        RtcEngine::SetDefaultSettings(s);
    }
    void TearDown() override {
        // The engine may be null if a test failed early. It is released while the room, the
        // recorder and the sink still exist, since it holds the addresses of the last two.
        if (engine) engine->Release();
        engine.reset();
        room.reset();
        RtcEngine::SetDefaultSettings({});
        EngineFixture::TearDown();
    }
    // An engine as the back-end sets it up.
    void MakeEngine() {
        engine = RtcEngine::Create();
        ASSERT_EQ(engine->Initialize({"app", ChannelProfile::LiveBroadcasting, AudioScenario::GameStreaming, -1}), 0);
        engine->EnableAudio();
        engine->SetClientRole(ClientRole::Audience);
        engine->RegisterEventHandler(&events);
        engine->EnableAudioVolumeIndication(200, 3, true);
        engine->RegisterAudioFrameObserver(&sink, 2, 0);
        // Mono frames of 16384 samples at 16000 Hz, so each frame the sink receives covers 1.024
        // s.
        engine->SetRecordingAudioFrameParameters(16000, 1, 0, 16384);
    }
    void Join(const std::string& token = kToken) {
        ASSERT_EQ(engine->JoinChannel(token, kChannel, "", 0), 0);
        // State 5 is the failed state. Accepting it as well lets a refused token end the wait at
        // once instead of running to the time limit.
        ASSERT_TRUE(Pump([&] { return events.Has("join ") || events.Has("state 5"); }));
    }
    // Joined, with the remote user 2001 known.
    void JoinWithRemote() {
        MakeEngine();
        Join();
        room->AddRemoteUser(kChannel, 2001);
        ASSERT_TRUE(Pump([&] { return events.Has("userJoined 2001"); }));
    }
    void Publish() {
        ChannelMediaOptions o;
        // MakeEngine leaves the engine an audience member, so the role and the microphone track
        // are both switched here.
        o.clientRoleType = ClientRole::Broadcaster;
        o.publishMicrophoneTrack = true;
        ASSERT_EQ(engine->UpdateChannelMediaOptions(o), 0);
        ASSERT_TRUE(Pump([&] { return engine->GetConnectionState() == ConnectionState::Connected && engine->IsCapturing(); }));
    }
    // Frames of 1/60 s with a short real sleep, until pred holds (at most 10 s of real time).
    bool Pump(const std::function<bool()>& pred, double seconds = 10) {
        return PumpRealTime(pred, seconds, std::chrono::microseconds(500));
    }
    // Advances the world by `seconds` in frames of 1/60 s, letting the I/O keep up.
    void Advance(double seconds) {
        // Rounding keeps a product that falls just below a whole number from losing a frame: 1.5 s
        // gives 90 frames.
        const int frames = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    // Collects playback until n samples have arrived.
    std::vector<float> Heard(size_t n) {
        std::vector<float> all;
        // TakePlayback hands over what has gathered and empties it, so the pieces are appended.
        // The result can be longer than n, or shorter if time runs out, which is why callers check
        // its size.
        Pump([&] {
            auto more = engine->TakePlayback();
            all.insert(all.end(), more.begin(), more.end());
            return all.size() >= n;
        });
        return all;
    }

    std::unique_ptr<TestSupport::Peers::VoiceRoomPeer> room;
    std::shared_ptr<RtcEngine> engine;
    // Members are destroyed in reverse order, so this and the sink go before the engine pointer;
    // TearDown must already have let the engine go.
    Recorder events;
    FrameSink sink;
};

}  // namespace VoiceTest
