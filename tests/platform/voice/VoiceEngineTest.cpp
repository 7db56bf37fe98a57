/*
 * Exercises the voice engine against a room server: return codes, message parsing, capture,
 * playback, file mixing, echo, tokens and reconnection. Most tests join through the fixture, let
 * the server or the microphone produce a known tone, advance the world and compare the level or
 * the events that result. Playback is drained before a measurement wherever earlier sound could
 * leak into it. Tests that count time rely on the manual clock, so the number of frames run
 * decides what should have happened.
 */
#include <climits>

#include "VoiceEngineFixture.h"

using namespace VoiceTest;

namespace {

// The tone the engine's microphone makes, frame after frame, scaled as the capture thread scales it.
std::vector<std::int16_t> SourcePcm(size_t n, double gain) {
    MicSource m;
    m.kind = MicSource::Kind::Tone;
    m.frequency = 440;
    m.amplitude = 0.5;
    // One signal object serves all chunks, so the tone continues across their borders. The last
    // chunk may be shorter than a full frame.
    MicSignal mic(m);
    std::vector<std::int16_t> out(n);
    for (size_t at = 0; at < n; at += RtcEngine::kFrameSamples) mic.Fill(out.data() + at, std::min<size_t>(RtcEngine::kFrameSamples, n - at));
    // Samples are scaled, rounded and then limited to 16 bits; the order and rounding must match
    // the engine's because the test compares for equality. At gain 0.5, 1001 becomes 500.5 and
    // rounds away from zero to 501.
    for (auto& v : out) v = static_cast<std::int16_t>(std::clamp(std::lround(v * gain), -32768L, 32767L));
    return out;
}

TEST(VoiceEngineCodes, CallsBeforeInitialiseAndAfterRelease) {
    // This test builds its own world without the fixture. The directory is declared first so that
    // it outlives the world using it.
    TestSupport::TempDir dir;
    Engine::World world(TestSupport::ManualOptions(dir.path()));
    auto e = RtcEngine::Create();
    const int notInit = static_cast<int>(ErrorCode::NotInitialized);
    EXPECT_EQ(e->JoinChannel("t", "c", "", 0), notInit);
    // A refused app id leaves the engine uninitialised but usable: the next call succeeds, and
    // only then is one live engine counted.
    EXPECT_EQ(e->Initialize({"", ChannelProfile::LiveBroadcasting, AudioScenario::GameStreaming, -1}),
              static_cast<int>(ErrorCode::InvalidAppId));
    EXPECT_EQ(e->Initialize({"app", ChannelProfile::LiveBroadcasting, AudioScenario::GameStreaming, -1}), 0);
    EXPECT_EQ(RtcEngine::LiveCount(), 1);
    struct Case { const char* what; int got; ErrorCode want; };
    // The calls run while the array is being filled, in row order, and the loop only compares. The
    // empty token is reported as such even though the engine is also outside a channel, so the
    // token is checked before the state.
    const Case cases[] = {
        {"empty channel", e->JoinChannel("t", "", "", 0), ErrorCode::InvalidChannelName},
        {"channel with a slash", e->JoinChannel("t", "a/b", "", 0), ErrorCode::InvalidChannelName},
        {"observer position", e->RegisterAudioFrameObserver(nullptr, 1, 0), ErrorCode::InvalidArgument},
        {"frame rate", e->SetRecordingAudioFrameParameters(48000, 1, 0, 16384), ErrorCode::InvalidArgument},
        {"playback volume", e->AdjustPlaybackSignalVolume(401), ErrorCode::InvalidArgument},
        {"renew while out of a channel", e->RenewToken("x"), ErrorCode::Refused},
        {"empty token", e->RenewToken(""), ErrorCode::InvalidToken},
        {"parameters not JSON", e->SetParameters("{"), ErrorCode::InvalidArgument},
        {"parameters", e->SetParameters("{\"a\":1}"), ErrorCode::Ok},
        {"noise suppression", e->SetAINSMode(true, 0), ErrorCode::Ok},
        {"echo interval", e->StartEchoTest({true, 1, "", ""}), ErrorCode::InvalidArgument},
        {"mixing duration without mixing", e->GetAudioMixingDuration(), ErrorCode::Refused},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, static_cast<int>(c.want)) << c.what;
    e->Release();
    EXPECT_EQ(RtcEngine::LiveCount(), 0);
    // The shared pointer still keeps the object alive after Release, so calls are valid and report
    // the uninitialised state again.
    EXPECT_EQ(e->JoinChannel("t", "c", "", 0), notInit);
    EXPECT_EQ(e->EnableAudio(), notInit);
}

TEST(VoiceEngineProtocol, ServerMessages) {
    // The refused rows cover a missing field, a value out of range, an unknown type, JSON that is
    // not an object and text that is not JSON.
    struct Case { const char* text; bool ok; };
    const Case cases[] = {
        {R"({"type":"joined","uid":5,"ttl":30})", true},
        {R"({"type":"joined","uid":-5})", false},
        {R"({"type":"joined"})", false},
        {R"({"type":"userMuted","uid":5,"muted":true})", true},
        {R"({"type":"userMuted","uid":5})", false},
        {R"({"type":"roleChanged","role":3})", false},
        {R"({"type":"error","code":17,"message":"x"})", true},
        {R"({"type":"nope"})", false},
        {"[1,2]", false},
        {"not json", false},
    };
    for (const auto& c : cases) EXPECT_EQ(RtcEngine::ParseServerMessage(c.text), c.ok) << c.text;
}

TEST_F(VoiceEngineFixture, ObserverFramesOffTheMainThreadOnlyWhilePublishing) {
    MakeEngine();
    // This 50 percent is the gain of 0.5 passed to SourcePcm below.
    engine->AdjustRecordingSignalVolume(50);
    Join();
    // Longer than the 1.024 s of one frame, so a capture running by mistake would have delivered
    // something.
    Advance(1.5);
    EXPECT_EQ(sink.Size(), 0u) << "an audience member records nothing";
    EXPECT_FALSE(engine->IsCapturing());
    Publish();
    // Two frames need 2.048 s of capture; the wait that follows leaves the other thread time to
    // hand them over.
    Advance(2.2);
    ASSERT_TRUE(Pump([&] { return sink.Size() >= 2; }));
    std::vector<std::vector<std::uint8_t>> frames;
    {
        // Capture is still running, so the frames are copied under the lock and compared after it
        // is released.
        std::lock_guard lock(sink.mutex);
        frames = sink.frames;
        for (auto id : sink.threads) EXPECT_NE(id, std::this_thread::get_id());
    }
    const auto want = SourcePcm(2 * 16384, 0.5);
    for (size_t f = 0; f < 2; ++f) {
        ASSERT_EQ(frames[f].size(), 32768u);
        for (size_t i = 0; i < 16384; ++i) {
            // Samples arrive low byte first: the bytes 0x34 and 0x12 make 0x1234.
            const auto got = static_cast<std::int16_t>(frames[f][2 * i] | (frames[f][2 * i + 1] << 8));
            ASSERT_EQ(got, want[f * 16384 + i]) << "frame " << f << " sample " << i;
        }
    }
    EXPECT_TRUE(room->WaitPackets(1000, 100)) << "the frames are also sent";
    // Muting the stream stops capture.
    engine->MuteLocalAudioStream(true);
    // Capture stops a little after the call, so the count is taken once it has really ended.
    ASSERT_TRUE(Pump([&] { return !engine->IsCapturing(); }));
    const size_t before = sink.Size();
    Advance(1.5);
    EXPECT_EQ(sink.Size(), before);
}

TEST_F(VoiceEngineFixture, RemoteToneScalesWithVolumesAndMutes) {
    JoinWithRemote();
    MicSource tone;
    tone.amplitude = 0.5;
    // The level of an unscaled tone, about 0.354. The two volumes multiply, so 50 and 50 leave a
    // quarter, about 0.088.
    const double full = 0.5 / std::sqrt(2.0);
    struct Case { const char* what; int play; int user; double want; };
    const Case cases[] = {
        {"unchanged", 100, 100, full},
        {"playback half", 50, 100, full / 2},
        {"user half", 100, 50, full / 2},
        {"both half", 50, 50, full / 4},
    };
    for (const auto& c : cases) {
        engine->AdjustPlaybackSignalVolume(c.play);
        engine->AdjustUserPlaybackSignalVolume(2001, c.user);
        // Drops what is left of the previous row, which was played at other volumes.
        engine->TakePlayback();
        room->Speak(kChannel, 2001, tone, 50);
        // The room speaks 50 packets of 320 samples, 20 ms each at 16 kHz. The 1600 samples
        // skipped below are the first five packets.
        const auto heard = Heard(50 * 320);
        ASSERT_GE(heard.size(), 50u * 320);
        // The codec's start-up is left out.
        EXPECT_NEAR(Rms(heard, 1600), c.want, c.want * 0.15) << c.what;
    }
    engine->AdjustPlaybackSignalVolume(100);
    engine->AdjustUserPlaybackSignalVolume(2001, 100);
    engine->MuteRemoteAudioStream(2001, true);
    // Gives the mute time to take effect before the leftovers are thrown away.
    Advance(0.2);
    engine->TakePlayback();
    room->Speak(kChannel, 2001, tone, 50);
    Advance(0.5);
    EXPECT_TRUE(engine->TakePlayback().empty()) << "a muted user is not received";
}

TEST_F(VoiceEngineFixture, DroppedPacketIsConcealedWithoutAClick) {
    JoinWithRemote();
    MicSource tone;
    tone.amplitude = 0.5;
    // Sends 60 packets but drops number 30, so the samples from 9600 up to 9920 have to be made up
    // by the receiver.
    room->Speak(kChannel, 2001, tone, 60, 30);
    const auto heard = Heard(60 * 320);
    ASSERT_EQ(heard.size(), 60u * 320) << "the lost packet's place is filled";
    float jump = 0;
    // Takes the largest step between neighbouring samples, starting after the first 0.1 s.
    for (size_t i = 1600; i < heard.size(); ++i) jump = std::max(jump, std::abs(heard[i] - heard[i - 1]));
    // A 440 Hz tone of amplitude 0.5 moves at most 0.087 a sample; a click would jump far more.
    EXPECT_LT(jump, 0.25f);
    // Exactly the dropped packet's span. The bound is well below the tone's 0.354, as the
    // filled-in sound may be weaker.
    std::vector<float> gap(heard.begin() + 30 * 320, heard.begin() + 31 * 320);
    EXPECT_GT(Rms(gap), 0.1) << "no hole of silence";
}

TEST_F(VoiceEngineFixture, SpeakerReadsLouderThanSilentUser) {
    MakeEngine();
    Join();
    room->AddRemoteUser(kChannel, 2001);
    room->AddRemoteUser(kChannel, 2002);
    ASSERT_TRUE(Pump([&] { return events.Has("userJoined 2002"); }));
    MicSource tone, silence;
    tone.amplitude = 0.5;
    silence.amplitude = 0;
    // Indications from before the packets would say nothing about them, so they are thrown away.
    events.volumes.clear();
    room->Speak(kChannel, 2001, tone, 10);
    room->Speak(kChannel, 2002, silence, 10);
    Heard(10 * 320);
    // Indications come every 200 ms, so this stretch holds at least one more.
    Advance(0.25);
    ASSERT_FALSE(events.volumes.empty());
    // -1 means that the user has not appeared in an indication.
    int loud = -1, quiet = -1;
    // The loudest each user read in the indications that saw the packets.
    for (const auto& ind : events.volumes)
        for (const auto& v : ind) {
            if (v.uid == 2001) loud = std::max(loud, v.volume);
            if (v.uid == 2002) quiet = std::max(quiet, v.volume);
        }
    EXPECT_GT(loud, 100);
    EXPECT_LT(quiet, 5);
}

TEST_F(VoiceEngineFixture, MixingFollowsTheClockAndItsCycles) {
    MakeEngine();
    const std::string wav = (dir->path() / "mix.wav").string();
    WriteToneWav(wav, 1.5);
    // The last but one argument is the number of times the file plays: two rounds of 1.5 s make 3
    // s in all.
    ASSERT_EQ(engine->StartAudioMixing(wav, false, 2, 0), 0);
    // Mixing events are raised as frames run, so one frame is needed before looking for the start.
    RunFrames(1);
    EXPECT_TRUE(events.Has("mixState 1 3"));
    EXPECT_EQ(engine->GetAudioMixingDuration(), 1500);
    // With the frame before, 61 frames or about 1017 ms have been played, within the tolerance of
    // 40.
    RunFrames(60);
    EXPECT_NEAR(engine->GetAudioMixingCurrentPosition(), 1000, 40);
    EXPECT_TRUE(events.Has("mixPosition "));
    engine->PauseAudioMixing();
    RunFrames(60);
    EXPECT_NEAR(engine->GetAudioMixingCurrentPosition(), 1000, 40) << "paused: the position stays";
    engine->ResumeAudioMixing();
    RunFrames(60);  // 2.0 s played: the second loop, 0.5 s in
    EXPECT_NEAR(engine->GetAudioMixingCurrentPosition(), 500, 40);
    EXPECT_FALSE(events.Has("mixState 4"));
    // Paused frames don't count, so 1 + 60 + 60 + 66 = 187 frames have played, about 3.12 s.
    RunFrames(66);  // past 3.0 s played
    EXPECT_TRUE(events.Has("mixState 4 2")) << "Finished after twice the length";
    // A missing file does not fail the call; the failure arrives as an event on the next frame.
    ASSERT_EQ(engine->StartAudioMixing((dir->path() / "missing.wav").string(), false, 1, 0), 0);
    RunFrames(1);
    EXPECT_TRUE(events.Has("mixState 5 1")) << "Failed: cannot open";
}

TEST_F(VoiceEngineFixture, EchoPlaysCapturedAudioAfterTheInterval) {
    MakeEngine();
    // The echo test needs no channel. With an interval of 2 s, nothing may play at 1.5 s, and
    // playback has begun by 2.2 s.
    ASSERT_EQ(engine->StartEchoTest({true, 2, "", ""}), 0);
    ASSERT_TRUE(Pump([&] { return engine->IsCapturing(); }));
    Advance(1.5);
    EXPECT_TRUE(engine->TakePlayback().empty()) << "nothing before the interval";
    Advance(0.7);
    auto heard = Heard(16000);
    ASSERT_GE(heard.size(), 16000u);
    EXPECT_NEAR(Rms(heard), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_EQ(engine->StopEchoTest(), 0);
    ASSERT_TRUE(Pump([&] { return !engine->IsCapturing(); }));
}

TEST_F(VoiceEngineFixture, TokensExpireOnTimeAndRenewalExtends) {
    MakeEngine();
    Join("tok-short");  // lasts 40 s
    // The warning is due 30 s before the end, so a 40 s token must be quiet at 9 s and have warned
    // by 10.5 s. At 40.5 s it has run out and a new token is requested, once.
    Advance(9);
    EXPECT_FALSE(events.Has("willExpire"));
    Advance(1.5);
    EXPECT_TRUE(events.Has("willExpire tok-short"));
    EXPECT_FALSE(events.Has("requestToken"));
    Advance(30);
    EXPECT_EQ(events.Count("requestToken"), 1u);
    // Renewed: a fresh 40 s.
    room->AddToken("tok-2", 40);
    ASSERT_EQ(engine->RenewToken("tok-2"), 0);
    Advance(1);
    // The first token's warning is still recorded and would match the prefix, so the lines are
    // cleared. The renewed token is then checked at 9 s and 12 s of its own life.
    events.lines.clear();
    Advance(8);
    EXPECT_FALSE(events.Has("willExpire")) << "the renewed token lasts";
    Advance(3);
    EXPECT_TRUE(events.Has("willExpire tok-2"));
}

TEST_F(VoiceEngineFixture, BadTokenFails) {
    MakeEngine();
    // Join accepts the failed state as an end of its wait, so it passes here although the channel
    // is never entered.
    Join("wrong");
    EXPECT_TRUE(events.Has("state 5 5")) << "Failed, invalid token";
    EXPECT_EQ(engine->GetConnectionState(), ConnectionState::Failed);
    EXPECT_FALSE(events.Has("join "));
}

TEST_F(VoiceEngineFixture, OutageReportsLostThenReconnects) {
    MakeEngine();
    Join();
    room->DropNetwork();
    ASSERT_TRUE(Pump([&] { return engine->GetConnectionState() == ConnectionState::Reconnecting; }));
    // Long enough for the loss to be reported, and the count shows that it isn't repeated while
    // the outage lasts.
    Advance(11);
    EXPECT_EQ(events.Count("lost"), 1u);
    room->RestoreNetwork();
    EXPECT_TRUE(Pump([&] { return events.Has("state 3 8"); })) << "Connected again, rejoined";
    EXPECT_EQ(engine->GetConnectionState(), ConnectionState::Connected);
    EXPECT_EQ(events.Count("join "), 1u) << "a rejoin is no new join";
}

}  // namespace

namespace {

TEST_F(VoiceEngineFixture, RemoteToneInTheLoopbackRender) {
    Engine::AudioOptions ao;
    ao.capture = true;
    // The device is opened before the engine joins. With it open the voice mix is rendered there,
    // so the test listens to the captured output instead of TakePlayback.
    auto audio = Engine::AudioSystem::Open(ao);
    JoinWithRemote();
    MicSource tone;
    tone.amplitude = 0.5;
    // Ratios are relative to the first row, so the unscaled case has to stay first.
    struct Case { const char* what; int play; int user; bool mute; double ratio; };
    const Case cases[] = {
        {"unchanged", 100, 100, false, 1.0},
        {"playback half", 50, 100, false, 0.5},
        {"user half", 100, 50, false, 0.5},
        {"muted", 100, 100, true, 0.0},
    };
    double reference = 0;
    for (const auto& c : cases) {
        engine->AdjustPlaybackSignalVolume(c.play);
        engine->AdjustUserPlaybackSignalVolume(2001, c.user);
        engine->MuteRemoteAudioStream(2001, c.mute);
        Advance(0.1);
        // Cleared after the new volumes have settled, so the capture starts without sound from the
        // previous row.
        audio->ClearCapture();
        room->Speak(kChannel, 2001, tone, 60);
        Advance(1.5);
        // 0.6 s of the tone from 0.1 s after it is first heard (a loaded machine may deliver it late).
        auto left = TestSupport::Left(audio->Captured(), 0, LLONG_MAX);
        // Negative when no sound was found, as expected for the muted row; the extra waiting is
        // then skipped and the level counts as 0.
        const long long onset = TestSupport::FirstSound(left);
        // The end of the measured window is 33600 samples after the onset, 0.7 s at 48 kHz. At
        // most 40 more steps of 0.1 s are allowed for it to fill.
        for (int more = 0; onset >= 0 && static_cast<long long>(left.size()) < onset + 33600 && more < 40; ++more) {
            Advance(0.1);
            left = TestSupport::Left(audio->Captured(), 0, LLONG_MAX);
        }
        const double rms =
            onset < 0 ? 0 : TestSupport::Rms(TestSupport::Left(audio->Captured(), onset + 4800, onset + 33600));
        if (reference == 0) {
            reference = rms;
            EXPECT_GT(rms, 0.1) << "the tone is heard";
        }
        EXPECT_NEAR(rms / reference, c.ratio, 0.08) << c.what;
    }
    EXPECT_TRUE(engine->TakePlayback().empty()) << "the mix went to the device";
    // The audio system is a local and goes before the fixture's tear-down, so the engine is
    // released while it still exists.
    engine->Release();
}

}  // namespace

namespace {

// A second engine in the room hears what the first one sends.
TEST_F(VoiceEngineFixture, MixedFileJoinsTheSentStreamUnlessKeptLocal) {
    // The change must come before MakeEngine, as an engine takes the defaults when it is created;
    // TearDown restores them.
    auto settings = RtcEngine::DefaultSettings();
    settings.mic.amplitude = 0;  // a silent microphone: only the file is heard
    RtcEngine::SetDefaultSettings(settings);
    const std::string wav = (dir->path() / "mix.wav").string();
    WriteToneWav(wav, 1, 440, 0.5);
    MakeEngine();
    Join();
    Publish();
    // Declared before the listener, which holds its address.
    Recorder heard;
    auto listener = RtcEngine::Create();
    ASSERT_EQ(listener->Initialize({"app", ChannelProfile::LiveBroadcasting, AudioScenario::GameStreaming, -1}), 0);
    listener->EnableAudio();
    listener->RegisterEventHandler(&heard);
    ASSERT_EQ(listener->JoinChannel(kToken, kChannel, "", 0), 0);
    // Until the listener knows of the sender, a file started now could play without being heard.
    ASSERT_TRUE(Pump([&] { return heard.Has("userJoined "); }));
    struct Case { const char* what; bool loopback; double remote; };
    // The flag keeps the file out of the sent stream; local playback must have the full level in
    // both rows.
    const Case cases[] = {{"sent", false, 0.5 / std::sqrt(2.0)}, {"kept local", true, 0}};
    for (const auto& c : cases) {
        engine->TakePlayback();
        listener->TakePlayback();
        // The file is 1 s long but 1.2 s and more are measured, so it repeats with a count of -1
        // until StopAudioMixing.
        ASSERT_EQ(engine->StartAudioMixing(wav, c.loopback, -1, 0), 0);
        Advance(1.2);
        const auto local = engine->TakePlayback();
        ASSERT_GE(local.size(), 16000u) << c.what;
        EXPECT_NEAR(Rms(local), 0.5 / std::sqrt(2.0), 0.03) << c.what << ": local playback";
        std::vector<float> remote;
        Pump([&] {
            auto more = listener->TakePlayback();
            remote.insert(remote.end(), more.begin(), more.end());
            return remote.size() >= 16000;
        }, 2);
        // The row kept local needs these samples too: the silent microphone goes on sending, so
        // the room receives silence, not nothing.
        ASSERT_GE(remote.size(), 16000u) << c.what;
        // The first 3200 samples, 0.2 s, are left out because the change between rows shows there.
        EXPECT_NEAR(Rms(remote, 3200), c.remote, 0.05) << c.what << ": what the room hears";
        engine->StopAudioMixing();
    }
    // Done by hand because the fixture releases only its own engine.
    listener->Release();
}

}  // namespace
