#pragma once
// The voice back-end over the voice engine: channels, roles, volumes, echo test and mixing; events reach the
// scripts through RtcEventHandle, recorded audio reaches the transcriber through AudioFrameObserver.
#include <functional>
#include <memory>

#include "HUD/VoiceSystem/VoiceSystem/AudioFrameObserver.h"
#include "HUD/VoiceSystem/VoiceSystem/RtcEventHandle.h"
#include "HUD/VoiceSystem/VoiceSystem/VoiceSystem.h"

namespace Tarvik {

class RtcVoiceSystem : public VoiceSystem {
public:
    // Makes the engine (tests put a probe here); empty: the platform engine.
    static inline std::function<std::shared_ptr<Engine::Voice::RtcEngine>()> sCreateEngine;
    // Settings read by Init: the voice room server's address, and the microphone ("tone", "noise" or a WAV file).
    static constexpr const char* kServerSetting = "voiceRoomServer";
    static constexpr const char* kMicSetting = "voiceMic";
    // The engine settings with the run's settings over them.
    static Engine::Voice::EngineSettings SettingsFromApp();

    ~RtcVoiceSystem() override;

    std::string GetVersion() override;
    int Init(const std::string& appId, LuaBehaviour* lua) override;
    bool GetInitStatus() override { return _rtcEngine && _initState == 0; }
    int UnInit() override;
    int UpdateChannelMediaOptions(const Engine::Voice::ChannelMediaOptions& op) override;
    int JoinChannel(const std::string& token, const std::string& channelName, int uid, const std::string& info) override;
    int LeaveChannel() override;
    int SetPlayVolume(int v) override;
    int SetUserPlayVolume(std::uint32_t uid, int v) override;
    int SetParameters(const std::string& param) override;
    int SetAINSMode(bool enabled) override;
    int SetRecordingSignalVolume(int v) override;
    int RenewToken(const std::string& token) override;
    int StartEchoTest(const Engine::Voice::EchoTestConfiguration& setting) override;
    int StopEchoTest() override;
    int EnableLocalAudio(bool enable) override;
    int MuteLocalAudioStream(bool mute) override;
    int MuteRemoteAudioStream(std::uint32_t uid, bool mute) override;
    void OnDestroy() override { UnInit(); }
    int StartAudioMixing(const std::string& filePath, bool isLocal, int cycle) override;
    int StartAudioMixing(const std::string& filePath, bool isLoop, int cycle, int startPosition) override;
    int StopAudioMixing() override;
    int AdjustAudioMixingVolume(int volume) override;
    int PauseAudioMixing() override;
    int ResumeAudioMixing() override;
    int GetAudioMixingDuration() override;
    int GetAudioMixingCurrentPosition() override;
    int SetAudioMixingPosition(int position) override;
    int MuteAllRemoteAudioStreams(bool mute) override;

    Engine::Voice::RtcEngine* Engine() const { return _rtcEngine.get(); }

private:
    void ReleaseEngine();

    std::shared_ptr<Engine::Voice::RtcEngine> _rtcEngine;
    std::int32_t _initState = VoiceSystem::kNotAvailable;
    std::unique_ptr<RtcEventHandle> mEventHandle;
    std::unique_ptr<AudioFrameObserver> mObserver;
};

}  // namespace Tarvik
