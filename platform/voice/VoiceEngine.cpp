/*
 * Runs a voice room client: it joins a channel over a WebSocket, sends Opus audio and decodes and
 * mixes what the other users send. Public calls change the shared State and queue their callbacks;
 * Pump, hooked to the world's update, runs the timers and the playback and then delivers those
 * callbacks to the handler. A separate thread makes and encodes microphone frames and hands raw
 * blocks to the frame observer. Initialize has to succeed before the controlling calls are
 * accepted, and Release ends the engine for good.
 */
#include "platform/voice/VoiceEngine.h"

#include <opus/opus.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include <pthread.h>
#include <time.h>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/StreamingSource.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/net/WebSocketClient.h"
#include "platform/voice/MicSignal.h"
#include "platform/voice/VoiceProtocol.h"

namespace Engine::Voice {

using Json = nlohmann::json;
using Net::WebSocketClient;

namespace {

// Engines initialized and not yet released; Initialize raises it and Release lowers it.
std::atomic<int> gLive{0};
std::mutex gDefaultsMutex;
EngineSettings gDefaults;

constexpr int R(ErrorCode c) { return static_cast<int>(c); }
constexpr double kStatsInterval = 2.0;
// Seconds before the token's expiry at which the handler is warned.
constexpr double kWillExpireAhead = 30.0;
constexpr double kLostAfter = 10.0;
constexpr double kPingInterval = 1.0;
constexpr double kReconnectInterval = 1.0;
constexpr double kMixingPositionInterval = 1.0;

// Accepts 1 to 64 bytes of letters, digits and the listed punctuation, space and comma included.
// The loop reads unsigned chars because isalnum is undefined for the negative values that bytes
// above 127 have where char is signed.
bool ValidChannelName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || std::string_view("!#$%&()+-:;<=.>?@[]^_{}|~, ").find(static_cast<char>(c)) !=
                                     std::string_view::npos))
            return false;
    return true;
}

// Volume in 0..255 from an RMS of full scale 1.0 (a full-scale sine reads 255).
int LevelOf(double rms) { return std::clamp(static_cast<int>(std::lround(rms * std::sqrt(2.0) * 255.0)), 0, 255); }

}  // namespace

// Another user in the channel, made by State::Remote and owned by State::remotes. The Opus decoder
// carries state from packet to packet, so it serves this one user's stream and is freed with the
// record.
struct RemoteUser {
    std::uint32_t uid = 0;
    OpusDecoder* decoder = nullptr;
    // Sequence number of the last packet given to the decoder; -1 before the first, so the start
    // of a stream does not look like a gap.
    int lastSeq = -1;
    bool mutedByRemote = false;
    // Set by MuteRemoteAudioStream on this side, while mutedByRemote follows what the server says
    // of the user's own mute.
    bool mutedLocally = false;
    int volume = 100;
    double levelRms = 0;  // since the last indication
    bool heard = false;
    long long writePos = 0;  // next sample of the playback timeline this user writes
    RemoteAudioStats stats;
    ~RemoteUser() {
        if (decoder) opus_decoder_destroy(decoder);
    }
};

// An audio file played locally and, unless loopback is set, into the sent stream. Its position is
// worked out from the world clock instead of being counted: with basePosMs 5000 and startedAt 10
// s, PlayedMs(12.5) is 7500 while playing and stays at 5000 otherwise.
struct Mixing {
    bool active = false;
    AudioMixingState state = AudioMixingState::Stopped;
    std::shared_ptr<const std::vector<float>> samples;  // 16 kHz mono
    int durationMs = 0;
    // Number of passes, -1 for endless; StartAudioMixing refuses 0 and anything below -1.
    int cycle = 1;
    bool loopback = false;
    int volume = 100;
    double basePosMs = 0;   // position (over all loops) when playing last started
    double startedAt = 0;   // world time of that start
    double lastPositionEvent = 0;
    long long localDone = 0;  // samples (over all loops) added to the local playback
    long long localWrite = 0; // where the next ones go on the playback timeline
    // Runs on past durationMs from loop to loop, so callers take it modulo the duration when they
    // want a place in the file.
    double PlayedMs(double now) const {
        return state == AudioMixingState::Playing ? basePosMs + (now - startedAt) * 1000.0 : basePosMs;
    }
};

// The engine's data, split by thread. What the capture thread shares is atomic or has a mutex,
// except settings, which is filled in before that thread starts, and cpuClock, which hasCpuClock
// announces. No two of the mutexes are held together here, so there is no lock order to keep.
struct RtcEngine::State {
    EngineSettings settings;
    RtcEngine* owner = nullptr;
    World* world = nullptr;
    int hook = 0;
    bool initialized = false;
    EngineContext context;
    bool audioEnabled = false;

    // Main thread.
    IEventHandler* handler = nullptr;
    std::shared_ptr<WebSocketClient> socket;  // snapshot read by the capture thread under socketMutex
    std::mutex socketMutex;
    std::string channel, token, info;
    std::uint32_t uid = 0;
    bool joinWanted = false;  // between JoinChannel and LeaveChannel
    // True from the server's acceptance until the link drops or the channel is left. joinWanted
    // stays true through a dropped link, and that is what keeps Tick reconnecting.
    bool joined = false;
    bool leaving = false;
    ConnectionState connState = ConnectionState::Disconnected;
    double joinStartedAt = 0, joinedAt = 0;
    double lastHeard = 0, lastPing = 0, lastReconnect = 0;
    bool lostReported = false;
    double expireAt = 0;  // 0: no expiry
    bool willExpireSent = false, requestTokenSent = false;
    ClientRole role = ClientRole::Audience;
    bool publishMic = false;
    bool autoSubscribe = true;
    bool localAudio = true;
    bool muteLocal = false;
    bool muteAll = false;
    int playbackVolume = 100;
    std::map<std::uint32_t, std::unique_ptr<RemoteUser>> remotes;
    // These volumes and the mutes below are kept by uid even when the user or this client leaves,
    // so they hold again when the user comes back.
    std::map<std::uint32_t, int> pendingUserVolumes;
    std::set<std::uint32_t> pendingMutes;
    int volumeIntervalMs = 0;
    bool reportVad = false;
    double lastVolume = 0, lastStats = 0;
    // What UpdateCapture last reported; comparing with it limits the events to real changes.
    bool wasPublishing = false, wasRecording = false;
    std::atomic<long long> txBytes{0};
    long long rxBytes = 0;
    Mixing mixing;
    bool echo = false;
    double echoStartedAt = 0;
    int echoInterval = 0;
    std::deque<std::vector<float>> echoFrames;  // under echoMutex
    std::mutex echoMutex;
    std::deque<float> playback;  // the mix heard locally (16 kHz), under playbackMutex
    long long playbackTaken = 0;  // samples handed out before the deque's front
    std::unique_ptr<StreamingSource> stream;  // with an open audio system the mix plays there
    std::mutex playbackMutex;

    // Capture thread.
    std::thread capture;
    std::mutex captureMutex;
    std::condition_variable captureWake;
    bool stop = false;
    std::atomic<bool> wantCapture{false};
    std::atomic<bool> echoCapture{false};
    std::atomic<int> recordingVolume{100};
    std::atomic<IAudioFrameObserver*> observer{nullptr};
    std::atomic<int> samplesPerCall{16384};
    std::atomic<double> localRms{0};
    std::atomic<double> clockNow{0};  // the world's time at the last Pump
    // The mixed file as the capture thread adds it to the sent stream.
    std::atomic<std::shared_ptr<const std::vector<float>>> mixTrack;
    std::atomic<bool> mixSend{false};
    // Next track sample to send. The capture thread moves it on by whole frames, and SyncMix sets
    // it back to the clock's position.
    std::atomic<long long> mixCursor{0};
    std::atomic<float> mixGain{1};
    std::atomic<bool> hasCpuClock{false};
    clockid_t cpuClock{};
    std::mutex channelMutex;
    std::string captureChannel;

    // Events queued by any thread, delivered by Pump.
    std::mutex eventMutex;
    std::deque<std::function<void(IEventHandler&)>> events;

    double Now() const { return world ? world->RealtimeSinceStartup() : 0; }
    RtcConnection Conn() const { return {channel, uid}; }
    void Queue(std::function<void(IEventHandler&)> e) {
        std::lock_guard lock(eventMutex);
        events.push_back(std::move(e));
    }
    // A repeat of the current state is dropped, except for Failed, which is reported again with
    // its reason.
    void SetConnState(ConnectionState s, ConnectionChangedReason reason) {
        if (s == connState && s != ConnectionState::Failed) return;
        connState = s;
        auto conn = Conn();
        Queue([conn, s, reason](IEventHandler& h) { h.OnConnectionStateChanged(conn, s, reason); });
    }
    // Does nothing unless the socket is open, so callers need not check. Role, token, mute and
    // publishing survive a break because the join message of the next connection carries them.
    void SendJson(const Json& j) {
        if (socket && socket->GetState() == WebSocketClient::State::Open) socket->SendText(j.dump());
    }
    bool Publishing() const {
        return joined && role == ClientRole::Broadcaster && publishMic && localAudio && !muteLocal;
    }
    void UpdateCapture();
    void Connect();
    void CloseSocket();
    void OnServerText(const std::string& text);
    void OnServerAudio(const std::vector<std::uint8_t>& data);
    void OnSocketClosed();
    void Tick();
    void IndicateVolumes(double now);
    void ReportStats(double now);
    void MixingTick(double now);
    void CaptureLoop();
    void PlayOut();
    void SyncMix();
    void DropRemote(std::uint32_t uid, UserOfflineReason reason);
    RemoteUser& Remote(std::uint32_t uid);
    void SendSubscription(std::uint32_t uid, bool mute) {
        SendJson({{"type", "subscribe"}, {"uid", uid}, {"mute", mute}});
    }
};

void RtcEngine::SetDefaultSettings(EngineSettings settings) {
    std::lock_guard lock(gDefaultsMutex);
    gDefaults = std::move(settings);
}

EngineSettings RtcEngine::DefaultSettings() {
    std::lock_guard lock(gDefaultsMutex);
    return gDefaults;
}

// The defaults are copied here, so a later SetDefaultSettings reaches only engines made after it.
RtcEngine::RtcEngine() : mState(std::make_shared<State>()) {
    mState->settings = DefaultSettings();
    mState->owner = this;
}

std::shared_ptr<RtcEngine> RtcEngine::Create() { return std::shared_ptr<RtcEngine>(new RtcEngine()); }

RtcEngine::~RtcEngine() { Release(); }

int RtcEngine::LiveCount() { return gLive.load(); }

// Needs a current World, whose clock times everything here and whose update hook calls Pump. A
// second call is refused, and a released engine cannot be started again.
int RtcEngine::Initialize(const EngineContext& context) {
    State& s = *mState;
    if (mReleased) return R(ErrorCode::NotInitialized);
    if (s.initialized) return R(ErrorCode::Refused);
    if (context.appId.empty() || context.appId.size() > 128) return R(ErrorCode::InvalidAppId);
    s.world = World::Current();
    if (!s.world) return R(ErrorCode::NotInitialized);
    s.context = context;
    s.initialized = true;
    ++gLive;
    s.hook = s.world->AddHook(FramePhase::Update, [this] { Pump(); });
    // The thread works with raw pointers to the state and the engine, so it has to be joined
    // before either goes; Release does that, and the destructor calls Release.
    s.capture = std::thread([st = mState.get(), this] {
        st->CaptureLoop();
        mCapturing = false;
    });
    return 0;
}

// Takes effect once; a repeated call returns at the flag. The capture thread is joined first
// because it uses the observer, the socket and the state that are taken down after it.
void RtcEngine::Release() {
    if (mReleased) return;
    mReleased = true;
    State& s = *mState;
    if (!s.initialized) return;
    {
        // Set under the mutex, or the capture thread could find stop false, miss the notify and go
        // to sleep for good.
        std::lock_guard lock(s.captureMutex);
        s.stop = true;
    }
    s.captureWake.notify_all();
    if (s.capture.joinable()) s.capture.join();
    s.observer = nullptr;
    s.handler = nullptr;
    s.CloseSocket();
    s.stream.reset();
    // The stored world is used only while it is still the current one, since it may have gone
    // before the engine.
    if (s.world && World::Current() == s.world) s.world->RemoveHook(s.hook);
    s.remotes.clear();
    s.initialized = false;
    --gLive;
}

// A macro, because it has to return from the method that uses it; the do-while makes it a single
// statement.
#define VOICE_REQUIRE_INIT()                                        \
    do {                                                            \
        if (mReleased || !mState->initialized) return R(ErrorCode::NotInitialized); \
    } while (0)

int RtcEngine::EnableAudio() {
    VOICE_REQUIRE_INIT();
    mState->audioEnabled = true;
    mState->UpdateCapture();
    return 0;
}

// In a channel the server decides: the request is only sent, and the role changes when RoleChanged
// comes back. Outside a channel the new role holds at once and goes out with the next join.
int RtcEngine::SetClientRole(ClientRole role) {
    VOICE_REQUIRE_INIT();
    if (role != ClientRole::Broadcaster && role != ClientRole::Audience) return R(ErrorCode::InvalidArgument);
    State& s = *mState;
    if (s.joined && role != s.role) {
        s.SendJson({{"type", "role"}, {"role", static_cast<int>(role)}});
        return 0;
    }
    s.role = role;
    s.UpdateCapture();
    return 0;
}

int RtcEngine::RegisterEventHandler(IEventHandler* handler) {
    VOICE_REQUIRE_INIT();
    if (!handler) return R(ErrorCode::InvalidArgument);
    mState->handler = handler;
    return 0;
}

// A handler other than the registered one is left alone and still gives 0. While none is
// registered, Pump throws the queued events away.
int RtcEngine::UnregisterEventHandler(IEventHandler* handler) {
    VOICE_REQUIRE_INIT();
    if (mState->handler == handler) mState->handler = nullptr;
    return 0;
}

int RtcEngine::EnableAudioVolumeIndication(int intervalMs, int smooth, bool reportVad) {
    VOICE_REQUIRE_INIT();
    if (smooth < 0 || smooth > 10) return R(ErrorCode::InvalidArgument);
    // 0 or less turns it off; shorter than 10 ms is raised to it.
    mState->volumeIntervalMs = intervalMs <= 0 ? 0 : std::max(intervalMs, 10);
    mState->reportVad = reportVad;
    // The interval starts over, so the first report comes a full interval after this call.
    mState->lastVolume = mState->Now();
    return 0;
}

int RtcEngine::SetAudioScenario(AudioScenario scenario) {
    VOICE_REQUIRE_INIT();
    mState->context.audioScenario = scenario;
    return 0;
}

// The observer is called on the capture thread, not from Pump. Null takes it off, as the loop
// tests the pointer before each call.
int RtcEngine::RegisterAudioFrameObserver(IAudioFrameObserver* observer, int position, int mode) {
    VOICE_REQUIRE_INIT();
    if (position != 2 || mode != 0) return R(ErrorCode::InvalidArgument);
    mState->observer = observer;
    return 0;
}

// Capture runs at 16 kHz mono, so no other format is taken. Only the block size varies, from 1 to
// 1048576 samples; the initial 16384 makes a block of 1.024 s.
int RtcEngine::SetRecordingAudioFrameParameters(int sampleRate, int channels, int mode, int samplesPerCall) {
    VOICE_REQUIRE_INIT();
    if (sampleRate != 16000 || channels != 1 || mode != 0 || samplesPerCall <= 0 || samplesPerCall > 1 << 20)
        return R(ErrorCode::InvalidArgument);
    mState->samplesPerCall = samplesPerCall;
    return 0;
}

// Returns before the outcome is known: 0 means the attempt began, and the handler hears the result
// later through Pump. Another join is refused until LeaveChannel or a refusal by the server has
// cleared joinWanted.
int RtcEngine::JoinChannel(const std::string& token, const std::string& channelId, const std::string& info,
                           std::uint32_t uid) {
    VOICE_REQUIRE_INIT();
    State& s = *mState;
    if (!ValidChannelName(channelId)) return R(ErrorCode::InvalidChannelName);
    if (s.joinWanted) return R(ErrorCode::Refused);
    s.token = token;
    s.channel = channelId;
    s.info = info;
    s.uid = uid;
    {
        // The capture thread names the channel in its observer calls and reads this copy under the
        // lock, as the main thread may change its own string at any moment.
        std::lock_guard lock(s.channelMutex);
        s.captureChannel = channelId;
    }
    s.joinWanted = true;
    s.lostReported = false;
    s.joinStartedAt = s.Now();
    // Counts as heard from now on; otherwise Tick would take the idle time before the join for a
    // lost link.
    s.lastHeard = s.Now();
    s.SetConnState(ConnectionState::Connecting, ConnectionChangedReason::Connecting);
    s.Connect();
    return 0;
}

// Without a wanted channel this is a successful no-op. The leave message has to go out before the
// socket closes, and OnLeaveChannel is queued only if the server had accepted the join.
int RtcEngine::LeaveChannel() {
    VOICE_REQUIRE_INIT();
    State& s = *mState;
    if (!s.joinWanted) return 0;
    const bool wasJoined = s.joined;
    s.SendJson({{"type", "leave"}});
    s.joinWanted = false;
    s.joined = false;
    s.CloseSocket();
    for (auto& [uid, r] : s.remotes) (void)uid;
    s.remotes.clear();
    s.expireAt = 0;
    s.UpdateCapture();
    if (wasJoined) {
        // The remote users are already cleared, so the user count is 1, this client alone.
        RtcStats stats{static_cast<int>(s.Now() - s.joinedAt), s.txBytes.load(), s.rxBytes, 1};
        auto conn = s.Conn();
        s.Queue([conn, stats](IEventHandler& h) { h.OnLeaveChannel(conn, stats); });
    }
    s.SetConnState(ConnectionState::Disconnected, ConnectionChangedReason::LeaveChannel);
    return 0;
}

// Applies only the options that are set. The role is checked before anything changes, so an
// invalid one leaves the token and the flags untouched as well.
int RtcEngine::UpdateChannelMediaOptions(const ChannelMediaOptions& o) {
    VOICE_REQUIRE_INIT();
    State& s = *mState;
    if (o.clientRoleType && *o.clientRoleType != ClientRole::Broadcaster && *o.clientRoleType != ClientRole::Audience)
        return R(ErrorCode::InvalidArgument);
    if (o.token && !o.token->empty()) {
        s.token = *o.token;
        if (s.joined) s.SendJson({{"type", "renew"}, {"token", s.token}});
    }
    if (o.autoSubscribeAudio) s.autoSubscribe = *o.autoSubscribeAudio;
    if (o.publishMicrophoneTrack) s.publishMic = *o.publishMicrophoneTrack;
    if (o.clientRoleType) {
        // As in SetClientRole, a change while joined is a request that the server has to confirm.
        if (s.joined && *o.clientRoleType != s.role) s.SendJson({{"type", "role"}, {"role", static_cast<int>(*o.clientRoleType)}});
        else if (!s.joined) s.role = *o.clientRoleType;
    }
    s.UpdateCapture();
    return 0;
}

int RtcEngine::RenewToken(const std::string& token) {
    VOICE_REQUIRE_INIT();
    if (token.empty()) return R(ErrorCode::InvalidToken);
    State& s = *mState;
    // Stored before the joined check: during a reconnect the call returns Refused, yet the next
    // join message carries the new token.
    s.token = token;
    if (!s.joined) return R(ErrorCode::Refused);
    s.SendJson({{"type", "renew"}, {"token", token}});
    return 0;
}

// In percent, with 100 leaving the level as it is. It scales the remote users and the local sound
// of the mixed file, not what is sent.
int RtcEngine::AdjustPlaybackSignalVolume(int volume) {
    VOICE_REQUIRE_INIT();
    if (volume < 0 || volume > 400) return R(ErrorCode::InvalidArgument);
    mState->playbackVolume = volume;
    return 0;
}

int RtcEngine::AdjustUserPlaybackSignalVolume(std::uint32_t uid, int volume) {
    VOICE_REQUIRE_INIT();
    if (volume < 0 || volume > 100) return R(ErrorCode::InvalidArgument);
    State& s = *mState;
    s.pendingUserVolumes[uid] = volume;
    if (auto it = s.remotes.find(uid); it != s.remotes.end()) it->second->volume = volume;
    return 0;
}

int RtcEngine::AdjustRecordingSignalVolume(int volume) {
    VOICE_REQUIRE_INIT();
    if (volume < 0 || volume > 400) return R(ErrorCode::InvalidArgument);
    mState->recordingVolume = volume;
    return 0;
}

int RtcEngine::SetParameters(const std::string& parameters) {
    VOICE_REQUIRE_INIT();
    // Accepted when it is a JSON object; nothing is tuned by it.
    const Json j = Json::parse(parameters, nullptr, false);
    // With exceptions turned off, malformed text parses to a discarded value, which is no object
    // and so gives InvalidArgument.
    return j.is_object() ? 0 : R(ErrorCode::InvalidArgument);
}

int RtcEngine::SetAINSMode(bool, int mode) {
    VOICE_REQUIRE_INIT();
    // Accepted; no noise suppression runs.
    return mode >= 0 && mode <= 2 ? 0 : R(ErrorCode::InvalidArgument);
}

int RtcEngine::EnableLocalAudio(bool enabled) {
    VOICE_REQUIRE_INIT();
    mState->localAudio = enabled;
    mState->UpdateCapture();
    return 0;
}

// Tells the server about the mute itself, which EnableLocalAudio does not; both then let
// UpdateCapture settle recording and publishing.
int RtcEngine::MuteLocalAudioStream(bool mute) {
    VOICE_REQUIRE_INIT();
    State& s = *mState;
    s.muteLocal = mute;
    if (s.joined) s.SendJson({{"type", "mute"}, {"mute", mute}});
    s.UpdateCapture();
    return 0;
}

// The wish is stored even for a user who is not in the channel, and Remote applies it later. For a
// user who is, a repeated call sends and queues nothing.
int RtcEngine::MuteRemoteAudioStream(std::uint32_t uid, bool mute) {
    VOICE_REQUIRE_INIT();
    State& s = *mState;
    if (mute) s.pendingMutes.insert(uid);
    else s.pendingMutes.erase(uid);
    auto it = s.remotes.find(uid);
    if (it == s.remotes.end()) return 0;
    RemoteUser& r = *it->second;
    if (r.mutedLocally == mute) return 0;
    r.mutedLocally = mute;
    // While everyone is muted, unmuting one user still sends mute as true, so the mute of all
    // keeps its hold.
    s.SendSubscription(uid, mute || s.muteAll);
    auto ch = s.channel;
    auto conn = s.Conn();
    const auto from = mute ? SubscribeState::Subscribing : SubscribeState::NoSubscribe;
    const auto to = mute ? SubscribeState::NoSubscribe : SubscribeState::Subscribing;
    const int elapsed = static_cast<int>((s.Now() - s.joinedAt) * 1000);
    s.Queue([=](IEventHandler& h) {
        h.OnAudioSubscribeStateChanged(ch, uid, from, to, elapsed);
        h.OnRemoteAudioStateChanged(conn, uid, mute ? RemoteAudioState::Stopped : RemoteAudioState::Decoding,
                                    mute ? RemoteAudioReason::LocalMuted : RemoteAudioReason::LocalUnmuted, elapsed);
    });
    return 0;
}

int RtcEngine::MuteAllRemoteAudioStreams(bool mute) {
    VOICE_REQUIRE_INIT();
    State& s = *mState;
    if (s.muteAll == mute) return 0;
    s.muteAll = mute;
    // If the socket is not open this is lost, but a mute of all is sent again once the server
    // accepts the join.
    s.SendJson({{"type", "subscribeAll"}, {"mute", mute}});
    auto ch = s.channel;
    const int elapsed = static_cast<int>((s.Now() - s.joinedAt) * 1000);
    for (auto& [uid, r] : s.remotes) {
        // Nothing changes for a user muted one by one, so no event goes out for them.
        if (r->mutedLocally) continue;
        const auto id = uid;
        s.Queue([=](IEventHandler& h) {
            h.OnAudioSubscribeStateChanged(ch, id, mute ? SubscribeState::Subscribing : SubscribeState::NoSubscribe,
                                           mute ? SubscribeState::NoSubscribe : SubscribeState::Subscribing, elapsed);
        });
    }
    return 0;
}

// Records the microphone and plays it back locally after the given 2 to 10 seconds. It is refused
// while a channel is wanted or another test runs.
int RtcEngine::StartEchoTest(const EchoTestConfiguration& config) {
    VOICE_REQUIRE_INIT();
    State& s = *mState;
    if (config.intervalInSeconds < 2 || config.intervalInSeconds > 10) return R(ErrorCode::InvalidArgument);
    if (s.joinWanted || s.echo) return R(ErrorCode::Refused);
    s.echo = true;
    s.echoInterval = config.intervalInSeconds;
    s.echoStartedAt = s.Now();
    {
        std::lock_guard lock(s.echoMutex);
        // The capture thread may have added one more frame after StopEchoTest emptied the queue,
        // so it is emptied again before capture starts.
        s.echoFrames.clear();
    }
    s.echoCapture = config.enableAudio;
    s.UpdateCapture();
    return 0;
}

int RtcEngine::StopEchoTest() {
    VOICE_REQUIRE_INIT();
    State& s = *mState;
    if (!s.echo) return R(ErrorCode::Refused);
    s.echo = false;
    s.echoCapture = false;
    s.UpdateCapture();
    std::lock_guard lock(s.echoMutex);
    s.echoFrames.clear();
    return 0;
}

// The return value covers the arguments only: a file that cannot be opened or holds no samples
// gives 0 and a Failed event. The file is decoded whole here, on the calling thread.
int RtcEngine::StartAudioMixing(const std::string& filePath, bool loopback, int cycle, int startPosMs) {
    VOICE_REQUIRE_INIT();
    State& s = *mState;
    if (filePath.empty() || cycle == 0 || cycle < -1 || startPosMs < 0) return R(ErrorCode::InvalidArgument);
    Mixing& m = s.mixing;
    m = Mixing{};
    m.volume = 100;
    SF_INFO info{};
    SNDFILE* f = sf_open(filePath.c_str(), SFM_READ, &info);
    if (!f) {
        m.state = AudioMixingState::Failed;
        s.Queue([](IEventHandler& h) { h.OnAudioMixingStateChanged(AudioMixingState::Failed, AudioMixingReason::CanNotOpen); });
        return 0;
    }
    std::vector<float> raw(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    sf_readf_float(f, raw.data(), info.frames);
    sf_close(f);
    // Down to mono, then to 16 kHz by nearest sample.
    const double step = static_cast<double>(info.samplerate) / 16000.0;
    const auto outFrames = static_cast<size_t>(static_cast<double>(info.frames) / step);
    auto samples = std::make_shared<std::vector<float>>(outFrames);
    for (size_t i = 0; i < outFrames; ++i) {
        const auto src = std::min(static_cast<size_t>(static_cast<double>(i) * step), static_cast<size_t>(info.frames - 1));
        float sum = 0;
        for (int c = 0; c < info.channels; ++c) sum += raw[src * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
        (*samples)[i] = sum / static_cast<float>(info.channels);
    }
    m.samples = samples;
    // In whole milliseconds: 66150 frames at 44100 Hz give 1500.
    m.durationMs = static_cast<int>(info.frames * 1000 / std::max(1, info.samplerate));
    // A file shorter than 1 ms fails too, because positions are taken modulo the duration, which
    // must not be 0.
    if (m.durationMs <= 0 || samples->empty()) {
        m.state = AudioMixingState::Failed;
        s.Queue([](IEventHandler& h) { h.OnAudioMixingStateChanged(AudioMixingState::Failed, AudioMixingReason::CanNotOpen); });
        return 0;
    }
    m.active = true;
    m.cycle = cycle;
    m.loopback = loopback;
    // A start beyond the end is capped at the duration; with a single pass the next Tick then
    // reports it as finished.
    m.basePosMs = std::min(startPosMs, m.durationMs);
    m.startedAt = s.Now();
    m.lastPositionEvent = s.Now();
    m.state = AudioMixingState::Playing;
    // The track is published before SyncMix sets the cursor and the send flag that make the
    // capture thread read it.
    s.mixTrack = m.samples;
    s.SyncMix();
    s.Queue([](IEventHandler& h) { h.OnAudioMixingStateChanged(AudioMixingState::Playing, AudioMixingReason::StartedByUser); });
    return 0;
}

// With nothing active this is no error, unlike pausing or resuming.
int RtcEngine::StopAudioMixing() {
    VOICE_REQUIRE_INIT();
    Mixing& m = mState->mixing;
    if (!m.active) return 0;
    m.active = false;
    m.state = AudioMixingState::Stopped;
    mState->SyncMix();
    mState->Queue([](IEventHandler& h) { h.OnAudioMixingStateChanged(AudioMixingState::Stopped, AudioMixingReason::StoppedByUser); });
    return 0;
}

int RtcEngine::PauseAudioMixing() {
    VOICE_REQUIRE_INIT();
    Mixing& m = mState->mixing;
    if (!m.active || m.state != AudioMixingState::Playing) return R(ErrorCode::Refused);
    // The position is frozen before the state changes, since PlayedMs adds the running time only
    // while Playing.
    m.basePosMs = m.PlayedMs(mState->Now());
    m.state = AudioMixingState::Paused;
    mState->SyncMix();
    mState->Queue([](IEventHandler& h) { h.OnAudioMixingStateChanged(AudioMixingState::Paused, AudioMixingReason::PausedByUser); });
    return 0;
}

int RtcEngine::ResumeAudioMixing() {
    VOICE_REQUIRE_INIT();
    Mixing& m = mState->mixing;
    if (!m.active || m.state != AudioMixingState::Paused) return R(ErrorCode::Refused);
    // basePosMs still holds the place of the pause, so a new start time alone leaves the paused
    // time out.
    m.startedAt = mState->Now();
    m.state = AudioMixingState::Playing;
    mState->SyncMix();
    mState->Queue([](IEventHandler& h) { h.OnAudioMixingStateChanged(AudioMixingState::Playing, AudioMixingReason::ResumedByUser); });
    return 0;
}

int RtcEngine::AdjustAudioMixingVolume(int volume) {
    VOICE_REQUIRE_INIT();
    if (volume < 0 || volume > 100) return R(ErrorCode::InvalidArgument);
    mState->mixing.volume = volume;
    mState->SyncMix();
    return 0;
}

int RtcEngine::GetAudioMixingDuration() {
    VOICE_REQUIRE_INIT();
    return mState->mixing.active ? mState->mixing.durationMs : R(ErrorCode::Refused);
}

int RtcEngine::GetAudioMixingCurrentPosition() {
    VOICE_REQUIRE_INIT();
    const Mixing& m = mState->mixing;
    if (!m.active) return R(ErrorCode::Refused);
    // The place within the current pass: 7500 ms played of a 3000 ms file gives 1500.
    return static_cast<int>(std::fmod(m.PlayedMs(mState->Now()), m.durationMs));
}

int RtcEngine::SetAudioMixingPosition(int positionMs) {
    VOICE_REQUIRE_INIT();
    Mixing& m = mState->mixing;
    if (!m.active) return R(ErrorCode::Refused);
    if (positionMs < 0 || positionMs > m.durationMs) return R(ErrorCode::InvalidArgument);
    const double now = mState->Now();
    const double played = m.PlayedMs(now);
    // Keeps the passes already played, so seeking does not change how many are left: 7500 ms into
    // a 3000 ms file, a seek to 500 gives 6000 + 500 = 6500.
    const double loopStart = std::floor(played / m.durationMs) * m.durationMs;
    m.basePosMs = loopStart + positionMs;
    m.startedAt = now;
    mState->SyncMix();
    return 0;
}

ConnectionState RtcEngine::GetConnectionState() const { return mState->connState; }

// CPU time used by the capture thread. It reads 0 until that thread has announced its clock and
// again after release, when the thread is gone.
double RtcEngine::CaptureCpuSeconds() const {
    timespec t{};
    if (!mState->hasCpuClock || mReleased || clock_gettime(mState->cpuClock, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Empties the local mix and moves playbackTaken on by the same count, which keeps the writers'
// positions on the timeline valid. PlayOut drains the same queue, so each sample goes to one of
// the two.
std::vector<float> RtcEngine::TakePlayback() {
    std::lock_guard lock(mState->playbackMutex);
    std::vector<float> out(mState->playback.begin(), mState->playback.end());
    mState->playbackTaken += static_cast<long long>(out.size());
    mState->playback.clear();
    return out;
}

bool RtcEngine::ParseServerMessage(const std::string& text) { return Protocol::ParseServer(text).has_value(); }

// One step per world update. Events queued by Tick are delivered in the same call, because the
// queue is taken after it.
void RtcEngine::Pump() {
    State& s = *mState;
    if (mReleased || !s.initialized) return;
    s.clockNow = s.Now();
    // With capture paced by the world's clock, the new time may have made frames due.
    s.captureWake.notify_all();
    s.Tick();
    s.PlayOut();
    std::deque<std::function<void(IEventHandler&)>> events;
    {
        // Swapped out so that the handler runs without the lock and may call the engine; what
        // those calls queue waits for the next Pump.
        std::lock_guard lock(s.eventMutex);
        events.swap(s.events);
    }
    for (auto& e : events) {
        // Checked before each event, as a callback may release the engine or unregister the
        // handler; the remaining events are then dropped.
        if (mReleased || !s.handler) break;
        // An exception from the handler costs only the event that raised it.
        try {
            e(*s.handler);
        } catch (const std::exception& ex) {
            Debug::LogException(ex);
        }
    }
}

// ---- State -------------------------------------------------------------------------------------------------

void RtcEngine::State::UpdateCapture() {
    // Works out from the flags what should run and compares it with what was last reported, so it
    // may be called after a change to any of them. Publishing needs a joined channel; an echo test
    // records without one.
    const bool publishing = Publishing();
    const bool recording = initialized && audioEnabled && localAudio && !muteLocal &&
                           (publishing || (echo && echoCapture.load()));
    if (recording != wasRecording) {
        wasRecording = recording;
        auto conn = Conn();
        Queue([conn, recording](IEventHandler& h) {
            h.OnLocalAudioStateChanged(conn, recording ? LocalAudioState::Recording : LocalAudioState::Stopped,
                                       LocalAudioReason::Ok);
        });
    }
    if (publishing != wasPublishing) {
        wasPublishing = publishing;
        auto ch = channel;
        const int elapsed = static_cast<int>((Now() - joinedAt) * 1000);
        Queue([ch, publishing, elapsed](IEventHandler& h) {
            h.OnAudioPublishStateChanged(ch, publishing ? PublishState::NoPublish : PublishState::Publishing,
                                         publishing ? PublishState::Publishing : PublishState::NoPublish, elapsed);
        });
        SendJson({{"type", "publish"}, {"on", publishing}});
    }
    {
        // Changed under the mutex so that the change cannot fall between the capture thread's
        // check and its wait, where the notify would be missed.
        std::lock_guard lock(captureMutex);
        wantCapture = recording;
    }
    captureWake.notify_all();
}

void RtcEngine::State::Connect() {
    CloseSocket();
    if (settings.serverUrl.empty()) {
        Queue([](IEventHandler& h) { h.OnError(R(ErrorCode::Refused), "no voice room server"); });
        return;
    }
    auto ws = std::make_shared<WebSocketClient>(settings.serverUrl);
    // The callbacks hold the client weakly, since a strong pointer would let it keep itself alive.
    // They also compare it with the current socket, so late calls from a replaced client do
    // nothing.
    std::weak_ptr<WebSocketClient> weak = ws;
    ws->OnOpen = [this, weak] {
        auto live = weak.lock();
        if (!live || live != socket) return;
        lastHeard = Now();
        // The join message repeats the whole local state. Publishing() is false until the server
        // has answered, so the wish to publish is worked out again without the joined flag.
        SendJson({{"type", "join"},
                  {"appId", context.appId},
                  {"token", token},
                  {"channel", channel},
                  {"uid", uid},
                  {"info", info},
                  {"role", static_cast<int>(role)},
                  {"muted", muteLocal},
                  {"publish", Publishing() || (role == ClientRole::Broadcaster && publishMic && localAudio && !muteLocal)},
                  {"rejoin", connState == ConnectionState::Reconnecting}});
    };
    ws->OnMessage = [this, weak](const std::vector<std::uint8_t>& data, bool text) {
        auto live = weak.lock();
        if (!live || live != socket) return;
        // Any message counts as a sign of life, audio included, not only the answer to a ping.
        lastHeard = Now();
        rxBytes += static_cast<long long>(data.size());
        if (text) OnServerText(std::string(data.begin(), data.end()));
        else OnServerAudio(data);
    };
    ws->OnClose = [this, weak] {
        auto live = weak.lock();
        if (!live || live != socket) return;
        OnSocketClosed();
    };
    {
        // Set before Connect, because the callbacks ignore a client that is not the current
        // socket.
        std::lock_guard lock(socketMutex);
        socket = ws;
    }
    lastReconnect = Now();
    ws->Connect();
}

// Takes the socket out under the lock and closes it outside. The callbacks are cleared before the
// close, so a deliberate one does not come back as OnSocketClosed and start a reconnect.
void RtcEngine::State::CloseSocket() {
    std::shared_ptr<WebSocketClient> old;
    {
        std::lock_guard lock(socketMutex);
        old = std::move(socket);
        socket.reset();
    }
    if (old) {
        old->OnOpen = nullptr;
        old->OnMessage = nullptr;
        old->OnClose = nullptr;
        old->Close();
    }
}

// Reached when the link ends without CloseSocket. The remote users stay, so their decoders and
// volumes carry on after a rejoin, and Tick makes the next attempt.
void RtcEngine::State::OnSocketClosed() {
    {
        std::lock_guard lock(socketMutex);
        // Kept alive until this handler returns by the client itself.
        socket.reset();
    }
    if (!joinWanted || connState == ConnectionState::Failed) return;
    // Cleared before UpdateCapture, which otherwise would still count the microphone as published.
    joined = false;
    UpdateCapture();
    SetConnState(ConnectionState::Reconnecting, ConnectionChangedReason::Interrupted);
}

// Finds the user's record or makes one with the volume and mute set earlier for that uid. If Opus
// gives no decoder the pointer stays null, and OnServerAudio counts the packets without playing
// them.
RemoteUser& RtcEngine::State::Remote(std::uint32_t id) {
    auto& slot = remotes[id];
    if (!slot) {
        slot = std::make_unique<RemoteUser>();
        slot->uid = id;
        slot->stats.uid = id;
        int err = 0;
        slot->decoder = opus_decoder_create(16000, 1, &err);
        if (auto v = pendingUserVolumes.find(id); v != pendingUserVolumes.end()) slot->volume = v->second;
        slot->mutedLocally = pendingMutes.count(id) > 0;
    }
    return *slot;
}

// A uid without a record queues nothing, so a repeated notice has no effect.
void RtcEngine::State::DropRemote(std::uint32_t id, UserOfflineReason reason) {
    if (remotes.erase(id) == 0) return;
    auto conn = Conn();
    const int elapsed = static_cast<int>((Now() - joinedAt) * 1000);
    Queue([=](IEventHandler& h) {
        h.OnUserOffline(conn, id, reason);
        h.OnRemoteAudioStateChanged(conn, id, RemoteAudioState::Stopped, RemoteAudioReason::RemoteOffline, elapsed);
    });
}

// Applies one control message; text that does not parse is dropped. The state changes at once,
// while the handler hears of it when Pump delivers the queued event.
void RtcEngine::State::OnServerText(const std::string& text) {
    auto msg = Protocol::ParseServer(text);
    if (!msg) return;
    const auto conn = [this] { return Conn(); };
    const int elapsed = static_cast<int>((Now() - joinedAt) * 1000);
    switch (msg->kind) {
        case Protocol::ServerKind::Joined: {
            const bool rejoin = connState == ConnectionState::Reconnecting;
            // The uid in the server's answer holds from here on, whatever was asked for.
            uid = msg->uid;
            joined = true;
            lostReported = false;
            // A rejoin keeps the join time and the byte counts, so the statistics run on across
            // the break.
            if (!rejoin) {
                joinedAt = Now();
                txBytes = 0;
                rxBytes = 0;
            }
            // The ttl is in seconds: 3600 received at world time 100 puts the expiry at 3700 and
            // the warning at 3670. With 0 or less the token does not expire.
            expireAt = msg->ttl > 0 ? Now() + msg->ttl : 0;
            willExpireSent = requestTokenSent = false;
            lastStats = lastVolume = Now();
            SetConnState(ConnectionState::Connected,
                         rejoin ? ConnectionChangedReason::Rejoined : ConnectionChangedReason::JoinSuccess);
            if (!rejoin) {
                auto c = conn();
                const int took = static_cast<int>((Now() - joinStartedAt) * 1000);
                Queue([c, took](IEventHandler& h) { h.OnJoinChannelSuccess(c, took); });
            }
            if (muteAll) SendJson({{"type", "subscribeAll"}, {"mute", true}});
            // Starts from not publishing, so a client that is ready to publish sees a change and
            // sends its publish message to this session.
            wasPublishing = false;
            UpdateCapture();
            break;
        }
        case Protocol::ServerKind::Refused: {
            ConnectionChangedReason reason = ConnectionChangedReason::JoinFailed;
            if (msg->reason == "token") reason = ConnectionChangedReason::InvalidToken;
            else if (msg->reason == "expired") reason = ConnectionChangedReason::TokenExpired;
            else if (msg->reason == "appId") reason = ConnectionChangedReason::InvalidAppId;
            else if (msg->reason == "channel") reason = ConnectionChangedReason::InvalidChannelName;
            // A refusal is final: with joinWanted cleared Tick makes no further attempt, and a new
            // JoinChannel is needed.
            joined = false;
            joinWanted = false;
            CloseSocket();
            UpdateCapture();
            SetConnState(ConnectionState::Failed, reason);
            break;
        }
        case Protocol::ServerKind::UserJoined: {
            // This client itself and users who already have a record are passed over, so
            // OnUserJoined is not repeated for them.
            if (msg->uid == uid || remotes.count(msg->uid)) break;
            RemoteUser& r = Remote(msg->uid);
            r.mutedByRemote = msg->muted;
            const auto id = msg->uid;
            auto c = conn();
            Queue([=](IEventHandler& h) { h.OnUserJoined(c, id, elapsed); });
            // A mute set before the user appeared was only stored, so the server is told now.
            if (r.mutedLocally || muteAll) SendSubscription(id, true);
            break;
        }
        case Protocol::ServerKind::UserOffline:
            // Codes outside 0 to 2 are pulled to the nearer end before the cast: 7 becomes 2.
            DropRemote(msg->uid, static_cast<UserOfflineReason>(std::clamp(msg->code, 0, 2)));
            break;
        case Protocol::ServerKind::UserMuted: {
            auto it = remotes.find(msg->uid);
            if (it == remotes.end() || it->second->mutedByRemote == msg->muted) break;
            it->second->mutedByRemote = msg->muted;
            const auto id = msg->uid;
            const bool muted = msg->muted;
            auto c = conn();
            Queue([=](IEventHandler& h) {
                h.OnUserMuteAudio(c, id, muted);
                h.OnRemoteAudioStateChanged(c, id, muted ? RemoteAudioState::Stopped : RemoteAudioState::Decoding,
                                            muted ? RemoteAudioReason::RemoteMuted : RemoteAudioReason::RemoteUnmuted,
                                            elapsed);
            });
            break;
        }
        case Protocol::ServerKind::RoleChanged: {
            const ClientRole old = role;
            role = msg->role;
            auto c = conn();
            const ClientRole now = role;
            Queue([=](IEventHandler& h) { h.OnClientRoleChanged(c, old, now, ClientRoleOptions{}); });
            UpdateCapture();
            break;
        }
        case Protocol::ServerKind::RoleRefused: {
            auto c = conn();
            const ClientRole current = role;
            Queue([=](IEventHandler& h) {
                h.OnClientRoleChangeFailed(c, RoleChangeFailedReason::NotAuthorized, current);
            });
            break;
        }
        case Protocol::ServerKind::Renewed:
            expireAt = msg->ttl > 0 ? Now() + msg->ttl : 0;
            // The new expiry arms both notices again.
            willExpireSent = requestTokenSent = false;
            break;
        case Protocol::ServerKind::Error: {
            const int code = msg->code;
            const std::string text2 = msg->message;
            Queue([=](IEventHandler& h) { h.OnError(code, text2); });
            break;
        }
        case Protocol::ServerKind::Pong:
            break;
    }
}

// Turns one packet into samples in the local mix: it fills gaps, decodes, measures the level and
// adds the result with the user's gain. Packets from users without a record, or arriving while not
// joined, are dropped.
void RtcEngine::State::OnServerAudio(const std::vector<std::uint8_t>& data) {
    auto packet = Protocol::ParseServerAudio(data);
    if (!packet || !joined) return;
    auto it = remotes.find(packet->uid);
    if (it == remotes.end()) return;
    RemoteUser& r = *it->second;
    // Counted before the mute check, so the statistics show what arrived, not what was played.
    r.stats.receivedBytes += static_cast<long long>(data.size());
    ++r.stats.receivedPackets;
    if (r.mutedLocally || muteAll || !r.decoder) return;
    std::vector<float> pcm;
    opus_int16 frame[Protocol::kMaxFrameSamples];
    // A gap: concealment for up to five lost frames, so a dropped packet gives no click.
    if (r.lastSeq >= 0) {
        // Packets missing in between, with the 16-bit wrap allowed for: after 65534, packet 1
        // gives (1 - 65534 - 1 + 65536) % 65536 = 2, namely 65535 and 0.
        const int gap = (packet->seq - r.lastSeq - 1 + 65536) % 65536;
        // From 1000 up the difference is not counted as loss, since a late or repeated packet
        // wraps round to just below 65536.
        if (gap > 0 && gap < 1000) r.stats.lostPackets += gap;
        for (int i = 0; i < std::min(gap, 5); ++i) {
            // A null packet makes Opus invent a frame from the decoder's state, so this has to
            // happen before the new packet is decoded.
            const int n = opus_decode(r.decoder, nullptr, 0, frame, kFrameSamples, 0);
            for (int k = 0; k < n; ++k) pcm.push_back(frame[k] / 32768.0f);
        }
    }
    r.lastSeq = packet->seq;
    const int n = opus_decode(r.decoder, packet->payload.data(), static_cast<opus_int32>(packet->payload.size()), frame,
                              Protocol::kMaxFrameSamples, 0);
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        const float v = frame[k] / 32768.0f;
        sum += static_cast<double>(v) * v;
        pcm.push_back(v);
    }
    // A failed decode returns a negative count; the loop above then adds nothing and the level
    // stays as it was.
    if (n > 0) {
        // Keeps the loudest packet since the last indication. It is taken before the gain, which
        // IndicateVolumes applies itself.
        r.levelRms = std::max(r.levelRms, std::sqrt(sum / n));
        r.heard = true;
    }
    // Both volumes are percentages and multiply: 200 overall and 50 for the user give a gain of 1.
    const float gain = static_cast<float>(playbackVolume / 100.0 * r.volume / 100.0);
    std::lock_guard lock(playbackMutex);
    // Each publisher writes from its own point of the shared timeline, so speakers at once are summed.
    r.writePos = std::max(r.writePos, playbackTaken);
    // Index into the deque, whose front is sample playbackTaken of the timeline: with 3200 taken
    // and writePos 3520, writing starts at 320. A user who fell behind was just moved up to the
    // front and starts at 0.
    const auto at = static_cast<size_t>(r.writePos - playbackTaken);
    if (playback.size() < at + pcm.size()) playback.resize(at + pcm.size(), 0.0f);
    for (size_t k = 0; k < pcm.size(); ++k) playback[at + k] = std::clamp(playback[at + k] + pcm[k] * gain, -1.0f, 1.0f);
    // Packets arriving in a burst are thus laid one after the other instead of on top of each
    // other.
    r.writePos += static_cast<long long>(pcm.size());
}

// The timed work of one update. Echo test and file mixing run without a channel; what follows the
// joinWanted check needs one, and expiry, volume and statistics need the server's acceptance too.
void RtcEngine::State::Tick() {
    const double now = Now();
    if (echo) {
        std::deque<std::vector<float>> ready;
        {
            std::lock_guard lock(echoMutex);
            // Frames pile up until the interval has passed and are then handed over in one piece.
            // Later frames queue behind them, so at normal playing speed each is heard about one
            // interval late.
            if (now - echoStartedAt >= echoInterval) ready.swap(echoFrames);
        }
        std::lock_guard lock(playbackMutex);
        for (auto& f : ready) playback.insert(playback.end(), f.begin(), f.end());
    }
    MixingTick(now);
    if (!joinWanted) return;
    if (socket && socket->GetState() == WebSocketClient::State::Open && now - lastPing >= kPingInterval) {
        lastPing = now;
        SendJson({{"type", "ping"}});
    }
    // No word from the server for too long: the link is gone; reconnect until it answers.
    if (now - lastHeard > kLostAfter) {
        // Once per outage; the flag is cleared by the next accepted join or a new JoinChannel.
        if (!lostReported) {
            lostReported = true;
            auto c = Conn();
            Queue([c](IEventHandler& h) { h.OnConnectionLost(c); });
            if (connState == ConnectionState::Connected) {
                joined = false;
                UpdateCapture();
                SetConnState(ConnectionState::Reconnecting, ConnectionChangedReason::Lost);
            }
            CloseSocket();
        }
    }
    // Attempts are at least a second apart, counted from the previous one. This covers a socket
    // already dropped, the next test one that has closed but is still held.
    if (connState == ConnectionState::Reconnecting && !socket && now - lastReconnect >= kReconnectInterval) Connect();
    if (connState == ConnectionState::Reconnecting && socket && socket->GetState() == WebSocketClient::State::Closed &&
        now - lastReconnect >= kReconnectInterval)
        Connect();
    if (!joined) return;
    if (expireAt > 0) {
        if (!willExpireSent && now >= expireAt - kWillExpireAhead) {
            willExpireSent = true;
            auto c = Conn();
            auto t = token;
            Queue([c, t](IEventHandler& h) { h.OnTokenPrivilegeWillExpire(c, t); });
        }
        if (!requestTokenSent && now >= expireAt) {
            requestTokenSent = true;
            auto c = Conn();
            Queue([c](IEventHandler& h) { h.OnRequestToken(c); });
        }
    }
    // The slack lets an update that falls right on the interval count when rounding puts the
    // difference a hair below it.
    if (volumeIntervalMs > 0 && (now - lastVolume) * 1000.0 >= volumeIntervalMs - 1e-6) IndicateVolumes(now);
    if (now - lastStats >= kStatsInterval) ReportStats(now);
}

void RtcEngine::State::SyncMix() {
    // Carries the mixing state over to the capture thread and has to follow each change to it. It
    // also moves localDone to the current position, so after a seek the local sound goes on from
    // the new place.
    const Mixing& m = mixing;
    const double played = m.PlayedMs(Now());
    // 16 samples per millisecond: 2500 ms is sample 40000, and in a track of 24000 samples the
    // cursor below lands on 16000.
    mixing.localDone = static_cast<long long>(played * 16.0);
    mixGain = static_cast<float>(m.volume / 100.0);
    if (m.samples && !m.samples->empty())
        mixCursor = static_cast<long long>(played * 16.0) % static_cast<long long>(m.samples->size());
    // Switched last, so the capture thread starts with the new cursor and gain.
    mixSend = m.active && m.state == AudioMixingState::Playing && !m.loopback;
}

void RtcEngine::State::PlayOut() {
    // Made at the first update that finds an audio system. Without one the mix stays in the deque
    // for TakePlayback.
    if (!stream && AudioSystem::Current()) stream = std::make_unique<StreamingSource>(16000);
    if (!stream || !stream->Active()) return;
    std::vector<float> out;
    {
        std::lock_guard lock(playbackMutex);
        out.assign(playback.begin(), playback.end());
        playbackTaken += static_cast<long long>(out.size());
        playback.clear();
    }
    stream->Queue(out.data(), out.size());
}

// Lists this client first, as uid 0, then the remote users. The total is the loudest of them, not
// their sum.
void RtcEngine::State::IndicateVolumes(double now) {
    lastVolume = now;
    std::vector<AudioVolumeInfo> speakers;
    // Reads the peak and resets it in one step, so a level the capture thread stores meanwhile is
    // not lost.
    const double local = wasRecording ? localRms.exchange(0) : 0;
    const int localVolume = LevelOf(local);
    speakers.push_back({0, localVolume, reportVad && localVolume > 10 ? 1 : 0, 0});
    int total = localVolume;
    for (auto& [id, r] : remotes) {
        // The level as heard, after both volumes: an RMS of 0.25 at 100 percent gives 0.25 ×
        // 1.4142 × 255, rounded to 90.
        const int v = LevelOf(r->levelRms * playbackVolume / 100.0 * r->volume / 100.0);
        r->levelRms = 0;
        speakers.push_back({id, v, 0, 0});
        total = std::max(total, v);
    }
    auto c = Conn();
    const auto count = static_cast<std::uint32_t>(speakers.size());
    Queue([c, speakers, count, total](IEventHandler& h) { h.OnAudioVolumeIndication(c, speakers, count, total); });
}

void RtcEngine::State::ReportStats(double now) {
    lastStats = now;
    RtcStats stats{static_cast<int>(now - joinedAt), txBytes.load(), rxBytes, static_cast<int>(remotes.size()) + 1};
    auto c = Conn();
    std::vector<RemoteAudioStats> rs;
    // Copied now, since a user may be gone by the time the event is delivered.
    for (auto& [id, r] : remotes) rs.push_back(r->stats);
    Queue([c, stats, rs](IEventHandler& h) {
        h.OnRtcStats(c, stats);
        for (const auto& r : rs) h.OnRemoteAudioStats(c, r);
    });
}

void RtcEngine::State::MixingTick(double now) {
    Mixing& m = mixing;
    if (!m.active || m.state != AudioMixingState::Playing) return;
    const double played = m.PlayedMs(now);
    // Three passes of a 2000 ms file end at 6000 ms; a cycle of -1 does not end here.
    if (m.cycle > 0 && played >= static_cast<double>(m.durationMs) * m.cycle) {
        m.active = false;
        m.state = AudioMixingState::Finished;
        SyncMix();
        Queue([](IEventHandler& h) {
            h.OnAudioMixingStateChanged(AudioMixingState::Finished, AudioMixingReason::AllLoopsCompleted);
        });
        return;
    }
    // The file's samples up to the clock's position go to the local playback.
    const auto target = static_cast<long long>(played * 16.0);
    // Adds just what the clock has passed since the last update: from 1000 ms to 1020 ms that is
    // samples 16000 to 16319.
    if (target > m.localDone && m.samples) {
        const auto& track = *m.samples;
        const float gain = static_cast<float>(m.volume / 100.0 * playbackVolume / 100.0);
        std::lock_guard lock(playbackMutex);
        // The same timeline rule as for remote users, so the file is summed with their voices.
        m.localWrite = std::max(m.localWrite, playbackTaken);
        const auto at = static_cast<size_t>(m.localWrite - playbackTaken);
        const auto n = static_cast<size_t>(target - m.localDone);
        if (playback.size() < at + n) playback.resize(at + n, 0.0f);
        for (size_t k = 0; k < n; ++k) {
            // localDone counts over all loops, so the remainder finds the sample within the
            // current pass.
            const float v = track[static_cast<size_t>(m.localDone + static_cast<long long>(k)) % track.size()];
            playback[at + k] = std::clamp(playback[at + k] + v * gain, -1.0f, 1.0f);
        }
        m.localWrite += static_cast<long long>(n);
        m.localDone = target;
    }
    if (now - m.lastPositionEvent >= kMixingPositionInterval) {
        m.lastPositionEvent = now;
        const auto pos = static_cast<long long>(std::fmod(played, m.durationMs));
        Queue([pos](IEventHandler& h) { h.OnAudioMixingPositionChanged(pos); });
    }
}

// Body of the capture thread. It sleeps until capture is wanted, then makes one frame every 20 ms:
// fill, recording volume, level, mixed file, echo or sending, observer blocks. It leaves the loop
// once stop is set.
void RtcEngine::State::CaptureLoop() {
    if (pthread_getcpuclockid(pthread_self(), &cpuClock) == 0) hasCpuClock = true;
    int err = 0;
    OpusEncoder* encoder = opus_encoder_create(16000, 1, OPUS_APPLICATION_VOIP, &err);
    if (encoder) opus_encoder_ctl(encoder, OPUS_SET_BITRATE(24000));
    MicSignal mic(settings.mic);
    std::vector<std::int16_t> pending;
    std::uint16_t seq = 0;
    auto next = std::chrono::steady_clock::now();
    std::vector<std::int16_t> frame(kFrameSamples);
    std::vector<std::uint8_t> packet;
    double clockStart = 0;
    long long produced = 0;
    for (;;) {
        {
            std::unique_lock lock(captureMutex);
            if (!stop && !wantCapture) {
                owner->mCapturing = false;
                captureWake.wait(lock, [&] { return stop || wantCapture.load(); });
                // Pacing starts afresh after a sleep; with the old deadline or frame count the
                // loop would race to make up for the time it slept.
                next = std::chrono::steady_clock::now();
                clockStart = clockNow.load();
                produced = 0;
            }
            if (stop) break;
            if (!settings.realtimeCapture) {
                // Paced by the world's clock: every 20 ms it has run, one frame, as fast as they can be made.
                const auto due = static_cast<long long>((clockNow.load() - clockStart) / 0.02 + 1e-9);
                if (produced >= due) {
                    // A timed wait, because Pump notifies without the mutex and its signal may
                    // fall between the check and the wait. Waiting also frees the mutex for
                    // Release and UpdateCapture.
                    captureWake.wait_for(lock, std::chrono::milliseconds(2));
                    continue;
                }
            }
        }
        ++produced;
        owner->mCapturing = true;
        mic.Fill(frame.data(), kFrameSamples);
        // Results beyond 16 bits are clipped, not wrapped: 10000 at volume 400 would be 40000 and
        // becomes 32767.
        if (const int volume = recordingVolume.load(); volume != 100) {
            const double gain = volume / 100.0;
            for (auto& v : frame) v = static_cast<std::int16_t>(std::clamp(std::lround(v * gain), -32768L, 32767L));
        }
        // Summed before the file is mixed in, so the level is the microphone's alone. The sum is
        // 64-bit because a single square can already reach 2^30.
        std::int64_t sum = 0;
        for (const auto v : frame) sum += v * v;
        if (mixSend) {
            // The mixed file joins the sent stream (not the observer frames' microphone level).
            if (auto track = mixTrack.load(); track && !track->empty()) {
                // Claims this frame's range and moves the cursor in one step, as SyncMix may set
                // it from the main thread.
                const long long at = mixCursor.fetch_add(kFrameSamples);
                const float g = mixGain.load();
                for (int i = 0; i < kFrameSamples; ++i) {
                    const float v = (*track)[static_cast<size_t>(at + i) % track->size()];
                    frame[static_cast<size_t>(i)] = static_cast<std::int16_t>(
                        std::clamp(std::lround(frame[static_cast<size_t>(i)] + v * g * 32767.0f), -32768L, 32767L));
                }
            }
        }
        const double rms = std::sqrt(static_cast<double>(sum) / kFrameSamples) / 32768.0;
        double prev = localRms.load();
        // Raises the stored peak without a lock. A failed exchange reloads prev, so the loop ends
        // once this level is stored or one at least as high is there.
        while (rms > prev && !localRms.compare_exchange_weak(prev, rms)) {
        }
        if (echoCapture) {
            std::vector<float> f(frame.size());
            for (size_t i = 0; i < frame.size(); ++i) f[i] = frame[i] / 32768.0f;
            std::lock_guard lock(echoMutex);
            echoFrames.push_back(std::move(f));
        }
        // Without an encoder nothing is sent, but levels, echo and observer blocks go on.
        if (encoder) {
            unsigned char out[Protocol::kMaxPacketBytes];
            const int n = opus_encode(encoder, frame.data(), kFrameSamples, out, sizeof out);
            std::shared_ptr<WebSocketClient> ws;
            {
                // The copy keeps the client alive through the send, even if the main thread closes
                // or replaces the socket meanwhile.
                std::lock_guard lock(socketMutex);
                ws = socket;
            }
            // Echo test sound stays local. The sequence number advances only with packets handed
            // to the socket and wraps from 65535 to 0, which the gap formula in OnServerAudio
            // allows for.
            if (n > 0 && ws && !echoCapture) {
                Protocol::ClientAudio(packet, seq++, out, static_cast<size_t>(n));
                txBytes += static_cast<long long>(packet.size());
                ws->Send(packet);
            }
        }
        // Observer frames of the set size.
        pending.insert(pending.end(), frame.begin(), frame.end());
        const auto perCall = static_cast<size_t>(samplesPerCall.load());
        // What does not fill a block waits for later frames: with 2500 samples pending and blocks
        // of 1000, two go out and 500 stay.
        while (pending.size() >= perCall) {
            AudioFrame af;
            af.samplesPerChannel = static_cast<int>(perCall);
            af.buffer.resize(perCall * 2);
            for (size_t i = 0; i < perCall; ++i) {
                // Low byte first: a sample of -2 is 0xFFFE and is stored as FE, FF.
                const auto u = static_cast<std::uint16_t>(pending[i]);
                af.buffer[2 * i] = static_cast<std::uint8_t>(u & 0xFF);
                af.buffer[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
            }
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(perCall));
            std::string ch;
            {
                std::lock_guard lock(channelMutex);
                ch = captureChannel;
            }
            // Loaded once, so the test and the call see the same pointer. The call runs on this
            // thread, and a slow observer delays the next frame.
            if (auto* o = observer.load()) o->OnRecordAudioFrame(ch, af);
        }
        owner->mCapturedFrames.fetch_add(1);
        if (settings.realtimeCapture) {
            // Counted from the previous deadline instead of from now, so the time spent on a frame
            // does not add up to a drift.
            next += std::chrono::milliseconds(20);
            std::unique_lock lock(captureMutex);
            // Waits only for stop or the deadline; the notify from each Pump wakes it but does not
            // bring the next frame forward.
            captureWake.wait_until(lock, next, [&] { return stop; });
        }
    }
    if (encoder) opus_encoder_destroy(encoder);
}

}  // namespace Engine::Voice
