#pragma once
// The voice engine stand-in: channels, roles, tokens, volumes, capture, Opus media and events over a WebSocket
// to a voice room server (protocol in README.md). Engine threads queue events; Pump() on the main thread
// delivers them and runs the timers on the world's clock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine::Voice {

// Results: 0 or one of these.
enum class ErrorCode : int {
    Ok = 0,
    InvalidArgument = -1,
    NotInitialized = -2,
    Refused = -3,
    InvalidAppId = -4,
    InvalidChannelName = -5,
    InvalidToken = -6,
};

enum class ChannelProfile : int { Communication = 0, LiveBroadcasting = 1 };
enum class AudioScenario : int { Default = 0, GameStreaming = 3, ChatRoom = 5 };
enum class ClientRole : int { Broadcaster = 1, Audience = 2 };
enum class UserOfflineReason : int { Quit = 0, Dropped = 1, BecomeAudience = 2 };
enum class ConnectionState : int { Disconnected = 1, Connecting = 2, Connected = 3, Reconnecting = 4, Failed = 5 };
enum class ConnectionChangedReason : int {
    Connecting = 0, JoinSuccess = 1, Interrupted = 2, JoinFailed = 3, LeaveChannel = 4, InvalidToken = 5,
    TokenExpired = 6, Lost = 7, Rejoined = 8, InvalidAppId = 9, InvalidChannelName = 10,
};
enum class RoleChangeFailedReason : int { NotAuthorized = 1, RequestTimedOut = 2, ConnectionFailed = 3 };
enum class AudioMixingState : int { Playing = 1, Paused = 2, Stopped = 3, Finished = 4, Failed = 5 };
enum class AudioMixingReason : int {
    Ok = 0, CanNotOpen = 1, AllLoopsCompleted = 2, StartedByUser = 3, PausedByUser = 4, ResumedByUser = 5,
    StoppedByUser = 6,
};
enum class PublishState : int { NoPublish = 0, Publishing = 1 };
enum class SubscribeState : int { NoSubscribe = 0, Subscribing = 1 };
enum class LocalAudioState : int { Stopped = 0, Recording = 1, Failed = 2 };
enum class LocalAudioReason : int { Ok = 0, Failure = 1 };
enum class RemoteAudioState : int { Stopped = 0, Starting = 1, Decoding = 2 };
enum class RemoteAudioReason : int {
    Internal = 0, LocalMuted = 1, LocalUnmuted = 2, RemoteMuted = 3, RemoteUnmuted = 4, RemoteOffline = 5,
};

struct RtcConnection {
    std::string channelId;
    std::uint32_t localUid = 0;
};

struct RtcStats {
    int duration = 0;  // seconds in the channel
    long long txBytes = 0, rxBytes = 0;
    int userCount = 0;
};

struct RemoteAudioStats {
    std::uint32_t uid = 0;
    long long receivedBytes = 0;
    int receivedPackets = 0, lostPackets = 0;
};

struct AudioVolumeInfo {
    std::uint32_t uid = 0;  // 0: the local user
    int volume = 0;         // 0..255
    int vad = 0;            // local user only: 1 while speaking
    double voicePitch = 0;
};

struct ChannelMediaOptions {
    std::optional<bool> publishMicrophoneTrack;
    std::optional<ClientRole> clientRoleType;
    std::optional<bool> autoSubscribeAudio;
    std::optional<std::string> token;
};

struct ClientRoleOptions {
    int audienceLatencyLevel = 2;
};

struct EchoTestConfiguration {
    bool enableAudio = true;
    int intervalInSeconds = 2;
    std::string token;
    std::string channelId;
};

struct EngineContext {
    std::string appId;
    ChannelProfile channelProfile = ChannelProfile::Communication;
    AudioScenario audioScenario = AudioScenario::Default;
    int areaCode = -1;
};

// One recorded frame handed to the observer: s16le samples.
struct AudioFrame {
    int samplesPerChannel = 0;
    int channels = 1;
    int samplesPerSec = 16000;
    std::vector<std::uint8_t> buffer;
};

class IAudioFrameObserver {
public:
    virtual ~IAudioFrameObserver() = default;
    // On the capture thread.
    virtual bool OnRecordAudioFrame(const std::string& channelId, const AudioFrame& frame) = 0;
};

// Main thread only (Pump).
class IEventHandler {
public:
    virtual ~IEventHandler() = default;
    virtual void OnJoinChannelSuccess(const RtcConnection&, int /*elapsed*/) {}
    virtual void OnLeaveChannel(const RtcConnection&, const RtcStats&) {}
    virtual void OnUserJoined(const RtcConnection&, std::uint32_t /*uid*/, int /*elapsed*/) {}
    virtual void OnUserOffline(const RtcConnection&, std::uint32_t, UserOfflineReason) {}
    virtual void OnError(int /*err*/, const std::string& /*msg*/) {}
    virtual void OnConnectionLost(const RtcConnection&) {}
    virtual void OnConnectionStateChanged(const RtcConnection&, ConnectionState, ConnectionChangedReason) {}
    virtual void OnRtcStats(const RtcConnection&, const RtcStats&) {}
    virtual void OnUserMuteAudio(const RtcConnection&, std::uint32_t, bool /*muted*/) {}
    virtual void OnRequestToken(const RtcConnection&) {}
    virtual void OnTokenPrivilegeWillExpire(const RtcConnection&, const std::string& /*token*/) {}
    virtual void OnAudioVolumeIndication(const RtcConnection&, const std::vector<AudioVolumeInfo>&,
                                         std::uint32_t /*speakerNumber*/, int /*totalVolume*/) {}
    virtual void OnAudioMixingPositionChanged(long long /*positionMs*/) {}
    virtual void OnAudioMixingStateChanged(AudioMixingState, AudioMixingReason) {}
    virtual void OnClientRoleChanged(const RtcConnection&, ClientRole, ClientRole, const ClientRoleOptions&) {}
    virtual void OnClientRoleChangeFailed(const RtcConnection&, RoleChangeFailedReason, ClientRole) {}
    virtual void OnAudioPublishStateChanged(const std::string& /*channel*/, PublishState, PublishState, int) {}
    virtual void OnLocalAudioStateChanged(const RtcConnection&, LocalAudioState, LocalAudioReason) {}
    virtual void OnRemoteAudioStateChanged(const RtcConnection&, std::uint32_t, RemoteAudioState,
                                           RemoteAudioReason, int /*elapsed*/) {}
    virtual void OnAudioSubscribeStateChanged(const std::string& /*channel*/, std::uint32_t, SubscribeState,
                                              SubscribeState, int) {}
    virtual void OnRemoteAudioStats(const RtcConnection&, const RemoteAudioStats&) {}
};

// Where the microphone's samples come from.
struct MicSource {
    enum class Kind { Tone, Noise, Wav } kind = Kind::Tone;
    double frequency = 440;   // tone
    double amplitude = 0.25;  // tone, noise: of full scale
    std::string wavPath;      // 16 kHz mono WAV, looped
};

struct EngineSettings {
    std::string serverUrl;      // ws:// or wss:// address of the voice room server
    MicSource mic;
    bool realtimeCapture = true;  // false: paced by the world's clock, frames made as fast as they can be (tests)
};

class RtcEngine : public std::enable_shared_from_this<RtcEngine> {
public:
    static constexpr const char* kVersion = "tarvik-voice 1.0.0";
    static constexpr int kFrameSamples = 320;  // 20 ms at 16 kHz

    // Settings for engines made from now on.
    static void SetDefaultSettings(EngineSettings settings);
    static EngineSettings DefaultSettings();
    static std::shared_ptr<RtcEngine> Create();
    virtual ~RtcEngine();
    // Engines initialised and not yet released, in the process.
    static int LiveCount();

    virtual std::string GetVersion() const { return kVersion; }
    virtual int Initialize(const EngineContext& context);
    virtual void Release();
    bool IsReleased() const { return mReleased; }

    virtual int EnableAudio();
    virtual int SetClientRole(ClientRole role);
    virtual int RegisterEventHandler(IEventHandler* handler);
    virtual int UnregisterEventHandler(IEventHandler* handler);
    virtual int EnableAudioVolumeIndication(int intervalMs, int smooth, bool reportVad);
    virtual int SetAudioScenario(AudioScenario scenario);
    // position 2 (record), mode 0 (read only).
    virtual int RegisterAudioFrameObserver(IAudioFrameObserver* observer, int position, int mode);
    virtual int SetRecordingAudioFrameParameters(int sampleRate, int channels, int mode, int samplesPerCall);

    virtual int JoinChannel(const std::string& token, const std::string& channelId, const std::string& info,
                    std::uint32_t uid);
    virtual int LeaveChannel();
    virtual int UpdateChannelMediaOptions(const ChannelMediaOptions& options);
    virtual int RenewToken(const std::string& token);
    virtual int AdjustPlaybackSignalVolume(int volume);
    virtual int AdjustUserPlaybackSignalVolume(std::uint32_t uid, int volume);
    virtual int AdjustRecordingSignalVolume(int volume);
    virtual int SetParameters(const std::string& parameters);
    virtual int SetAINSMode(bool enabled, int mode);
    virtual int EnableLocalAudio(bool enabled);
    virtual int MuteLocalAudioStream(bool mute);
    virtual int MuteRemoteAudioStream(std::uint32_t uid, bool mute);
    virtual int MuteAllRemoteAudioStreams(bool mute);
    virtual int StartEchoTest(const EchoTestConfiguration& config);
    virtual int StopEchoTest();
    virtual int StartAudioMixing(const std::string& filePath, bool loopback, int cycle, int startPosMs);
    virtual int StopAudioMixing();
    virtual int PauseAudioMixing();
    virtual int ResumeAudioMixing();
    virtual int AdjustAudioMixingVolume(int volume);
    virtual int GetAudioMixingDuration();
    virtual int GetAudioMixingCurrentPosition();
    virtual int SetAudioMixingPosition(int positionMs);

    // Main thread: queued events, server messages and timers.
    void Pump();

    // Inspection (tests, benchmarks).
    ConnectionState GetConnectionState() const;
    bool IsCapturing() const { return mCapturing.load(); }
    long long CapturedFrames() const { return mCapturedFrames.load(); }
    // CPU time the capture thread has used (seconds).
    double CaptureCpuSeconds() const;
    // The remote mix (16 kHz mono) not handed out yet. With an open AudioSystem it plays through a streaming
    // source instead (in the frame it arrives), and this stays empty.
    std::vector<float> TakePlayback();
    // Server message parser (fuzzing): false for text it does not understand.
    static bool ParseServerMessage(const std::string& text);

    struct State;

protected:
    RtcEngine();

private:
    std::shared_ptr<State> mState;
    std::atomic<bool> mCapturing{false};
    std::atomic<long long> mCapturedFrames{0};
    bool mReleased = false;
    friend struct State;
};

}  // namespace Engine::Voice
