// Voice: the capture thread's encode-and-send cost for 60 s of audio (unthrottled) next to bare opus_encode of
// the same frames; and a transcription round trip (the last frame of a sentence to "PullResult" in Lua, the world
// ticking in a tight loop) next to a raw Beast client sending that frame to the same gateway.
#include <benchmark/benchmark.h>
#include <opus/opus.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>

#include "BaseFrame/Common/AppSettings.h"
#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"
#include "HUD/EasyLua/Src/EasyLuaGlobal.h"
#include "HUD/EasyLua/Src/EasyLuaTypes.h"
#include "HUD/VoiceSystem/VoiceSystemLua.h"
#include "HUD/VoiceSystem/VoiceTranslateRealtime/VoiceTranslateRealTime.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/voice/MicSignal.h"
#include "platform/voice/VoiceEngine.h"
#include "support/peers/GatewayPeer.h"
#include "support/peers/VoiceRoomPeer.h"

namespace {

using namespace Engine::Voice;
constexpr int kSeconds = 60;
// 50 frames make one second of audio, so a frame lasts 20 ms and the whole run has 3,000.
constexpr int kFrames = kSeconds * 50;

// CPU time of the calling thread only; sleeping and other threads add nothing. It suits the bare
// encoder, which runs on the caller, while the capture thread's time comes from the engine's
// CaptureCpuSeconds.
double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// With a manual clock, world time moves only by the step given to RunFrames, however long the real
// wait is.
Engine::WorldOptions ManualWorld(const std::string& name) {
    Engine::WorldOptions o;
    o.root = std::filesystem::temp_directory_path() / name;
    o.clock = std::make_unique<Engine::ManualClock>();
    return o;
}

// Bare opus_encode of the frames the capture thread makes.
class BareEncoder {
public:
    // mMic is built from mSource, so mSource has to stay declared above it: members are
    // constructed in declaration order, whatever this list says.
    BareEncoder() : mMic(mSource), mFrame(RtcEngine::kFrameSamples) {
        int err = 0;
        mEncoder = opus_encoder_create(16000, 1, OPUS_APPLICATION_VOIP, &err);
        opus_encoder_ctl(mEncoder, OPUS_SET_BITRATE(24000));
    }
    ~BareEncoder() { opus_encoder_destroy(mEncoder); }
    // CPU seconds for `frames` frames.
    double Run(int frames) {
        // At 24,000 bit/s a 20 ms frame averages 60 bytes, and Opus caps one frame at 1275, so the
        // buffer size never limits the encoder.
        unsigned char out[1500];
        const double start = ThreadCpu();
        for (int i = 0; i < frames; ++i) {
            // Making the samples is inside the measured span, so the result is signal plus
            // encoding.
            mMic.Fill(mFrame.data(), mFrame.size());
            benchmark::DoNotOptimize(opus_encode(mEncoder, mFrame.data(), RtcEngine::kFrameSamples, out, sizeof out));
        }
        return ThreadCpu() - start;
    }

private:
    OpusEncoder* mEncoder = nullptr;
    MicSource mSource;
    MicSignal mMic;
    std::vector<std::int16_t> mFrame;
};

void BM_CaptureEncodeSend60s(benchmark::State& state) {
    Engine::Debug::SetStderrEnabled(false);
    // Declared first and so destroyed last: the peer is still there while the engine and the world
    // shut down.
    TestSupport::Peers::VoiceRoomPeer room({"", {{"t", 0}}});
    EngineSettings s;
    s.serverUrl = room.Url();
    s.realtimeCapture = false;
    // The defaults are set before Create, so that the engine is made with this server and with
    // unthrottled capture.
    RtcEngine::SetDefaultSettings(s);
    Engine::World world(ManualWorld("bench_voice_capture"));
    auto engine = RtcEngine::Create();
    engine->Initialize({"app", ChannelProfile::LiveBroadcasting, AudioScenario::GameStreaming, -1});
    engine->EnableAudio();
    engine->SetClientRole(ClientRole::Broadcaster);
    ChannelMediaOptions o;
    o.publishMicrophoneTrack = true;
    engine->UpdateChannelMediaOptions(o);
    engine->JoinChannel("t", "bench", "", 0);
    // Joining needs both the world's frames and real time for the network, hence a 1 ms world step
    // followed by a short real sleep.
    while (engine->GetConnectionState() != ConnectionState::Connected) {
        world.RunFrames(1, 0.001);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    world.RunFrames(1, 0.001);
    double engineCpu = 0, bareCpu = 0;
    BareEncoder bare;
    for (auto _ : state) {
        // In turns of 6 s each, so that both see the same load of the machine.
        for (int chunk = 0; chunk < 10; ++chunk) {
            // The target is 300 more frames, 6 s at 50 a second. It is taken before the clock
            // moves, as the capture thread may start on the new time at once.
            const long long want = engine->CapturedFrames() + kFrames / 10;
            const double before = engine->CaptureCpuSeconds();
            // The clock runs in 0.5 s steps (the server's answers keep the link alive): the frames are made as fast
            // as they can be.
            for (int i = 0; i < kSeconds * 2 / 10; ++i) {
                // 60 * 2 / 10 = 12 steps of 0.5 s move the clock by the same 6 s.
                world.RunFrames(1, 0.5);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // The capture thread works on its own, so its CPU time is read only once it has made
            // every frame of this turn. The wait gives up after 100,000 sleeps of 100 µs, at least
            // 10 s.
            for (int i = 0; engine->CapturedFrames() < want; ++i) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                if (i == 100000) {
                    return state.SkipWithError("the capture thread fell behind the clock");
                }
            }
            // Each turn adds a tenth of the audio, but is divided by the full 60 s, so ten turns
            // sum to CPU seconds per second of audio.
            engineCpu += (engine->CaptureCpuSeconds() - before) / kSeconds;
            bareCpu += bare.Run(kFrames / 10) / kSeconds;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["capture_cpu_per_audio_s"] = engineCpu / n;
    state.counters["bare_encode_cpu_per_audio_s"] = bareCpu / n;
    // Both sums cover the same iterations, so n cancels out.
    state.counters["ratio"] = engineCpu / bareCpu;
    // CPU seconds per audio second are a share of one core: 0.012 reads as 1.2 percent.
    state.counters["core_percent"] = 100 * engineCpu / n;
    engine->Release();
    world.Shutdown();
    // The defaults are process-wide and still name this room's URL, so they are reset before the
    // peer goes away.
    RtcEngine::SetDefaultSettings({});
}

// PullResult counts answers in the global results, which has to be a number before the first one
// arrives: adding 1 to nil is a Lua error.
const char* kResultClass = R"(---@class BenchResults
BenchResults = {}
function BenchResults:PullResult(text) results = results + 1 end
function BenchResults:PullToken() end
)";

void BM_TranscriptionRoundTrip(benchmark::State& state) {
    Engine::Debug::SetStderrEnabled(false);
    TestSupport::Peers::GatewayPeer gateway({"bench-token", "bench-key", 1, {}, {}});
    Engine::WorldOptions wo;
    wo.root = std::filesystem::temp_directory_path() / "bench_voice_transcribe";
    // No manual clock is set here, as a round trip is measured in real time.
    Engine::World world(std::move(wo));
    Tarvik::RegisterLuaBehaviourTypes();
    EasyLua::EasyLuaGlobal::ClearPublishers();
    EasyLua::EasyLuaGlobal::AddPublisher(EasyLua::PublishEasyLua);
    EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishLuaBehaviour);
    auto* host = EasyLua::EasyLuaGlobal::Get(true);
    host->GetEnv()->DoString("results = 0", "bench");
    host->LoadLua(kResultClass);
    Engine::TextAsset code("BenchResults.lua.txt", "-- class text");
    auto* go = Engine::GameObject::Create("results");
    // The object stays inactive until its code is set, so the script does not start without its
    // class.
    go->SetActive(false);
    auto* rec = go->AddComponent<Tarvik::LuaBehaviour>();
    rec->SetLuaCode(&code);
    go->SetActive(true);
    // The gateway's address is stored before the component that uses it is created.
    Tarvik::AppSettings::SetValue(std::string(Tarvik::VoiceTranslateRealTime::kGatewaySetting), gateway.Base());
    auto* t = Engine::GameObject::Create("t")->AddComponent<Tarvik::VoiceTranslateRealTime>();
    t->AttachLua(rec);
    // The expiry is in Unix seconds, one hour ahead, so the token stays valid for the whole run.
    t->SetToken("bench-token", "bench-key", std::time(nullptr) + 3600);
    while (!t->ServerReady()) world.Tick();
    // Same length and byte value as the frame of the raw client below, so both send equal
    // payloads.
    const std::vector<std::uint8_t> frame(32768, 1);
    auto& lua = *host->GetEnv();
    for (auto _ : state) {
        // Read before the push, so the loop waits for this frame's own answer. One frame is in
        // flight at a time, and the time includes the world's ticks up to the Lua call.
        const int want = lua.GetGlobal<int>("results") + 1;
        t->PushByte(frame);
        while (lua.GetGlobal<int>("results") < want) world.Tick();
    }
    state.SetItemsProcessed(state.iterations());
    t->Stop();
    world.Shutdown();
    // Done after Shutdown, when the world no longer uses the folder.
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / "bench_voice_transcribe");
}

// The floor for the round trip: one blocking write and one blocking read on a single thread, with
// no world and no Lua.
void BM_RawBeastTranscriptionRoundTrip(benchmark::State& state) {
    namespace beast = boost::beast;
    TestSupport::Peers::GatewayPeer gateway({"bench-token", "bench-key", 1, {}, {}});
    const std::string base = gateway.Base();
    // The port follows the last colon; searching from the end passes over the colon of a scheme. A
    // base ending in ":8123" gives "8123".
    const std::string port = base.substr(base.rfind(':') + 1);
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::resolver resolver(ioc);
    beast::websocket::stream<boost::asio::ip::tcp::socket> ws(ioc);
    boost::asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", port));
    // Turns off Nagle's algorithm, so a small last packet isn't held back waiting for an
    // acknowledgement.
    ws.next_layer().set_option(boost::asio::ip::tcp::no_delay(true));
    ws.handshake("127.0.0.1", "/ws/v1?token=bench-token");
    const std::string id = Tarvik::VoiceTranslateRealTime::NewId();
    ws.text(true);
    ws.write(boost::asio::buffer(
        R"({"header":{"message_id":")" + id + R"(","task_id":")" + id +
        R"(","namespace":"SpeechTranscriber","name":"StartTranscription","appkey":"bench-key"},"payload":{"format":"pcm","sample_rate":16000,"enable_punctuation_prediction":true,"enable_inverse_text_normalization":true}})"));
    beast::flat_buffer buffer;
    // The reply to the start message is taken off the stream here; otherwise the first timed read
    // would return it in place of the frame's answer.
    ws.read(buffer);
    buffer.consume(buffer.size());
    // The start message was JSON text; audio goes out as binary messages.
    ws.binary(true);
    const std::string frame(32768, '\1');
    for (auto _ : state) {
        ws.write(boost::asio::buffer(frame));
        ws.read(buffer);
        // read appends to the buffer, so without this it would grow with every answer.
        buffer.consume(buffer.size());
    }
    state.SetItemsProcessed(state.iterations());
    ws.close(beast::websocket::close_code::normal);
}

}  // namespace

// Fixed at three iterations, since each one encodes 60 s of audio twice.
BENCHMARK(BM_CaptureEncodeSend60s)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TranscriptionRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBeastTranscriptionRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
