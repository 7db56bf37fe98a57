/*
 * Declares the single manager that scripts talk to, which hides the concrete back-end behind a
 * VoiceSystem pointer. A caller runs Init, then the room and audio operations, then UnInit. The
 * version and the microphone request skip the guard and work without an engine having been
 * started.
 */
#pragma once
// The script facade of voice rooms over the voice back-end. Guarded operations answer -999999 (or false) while
// InitState is false.
#include <cstdint>
#include <memory>
#include <string>

#include "BaseFrame/Common/Singleton.h"
#include "HUD/VoiceSystem/VoiceSystem/VoiceSystem.h"

namespace Tarvik {

class VoiceMgr : public Singleton<VoiceMgr> {
public:
    VoiceMgr();
    ~VoiceMgr() override;

    bool InitState() const { return mInitState; }
    // The manager keeps ownership, so the pointer must not be deleted or outlive it. Calls made
    // through it bypass the InitState guard.
    VoiceSystem* BackEnd() const { return _voiceSystem.get(); }

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool pause) override;
    void OnDestroy() override;

    std::string GetVersion() { return _voiceSystem->GetVersion(); }
    int Init(const std::string& appId, LuaBehaviour* lua);
    // Checks the back-end as well as the flag, so it turns false if the engine was released
    // directly through BackEnd().
    bool GetInitStatus() { return mInitState && _voiceSystem->GetInitStatus(); }
    int UnInit();
    int UpdateChannelMediaOptions(const Engine::Voice::ChannelMediaOptions& op);
    int JoinChannel(const std::string& token, const std::string& channelName, int uid, const std::string& info);
    int LeaveChannel();
    int SetPlayVolume(int v);
    int SetUserPlayVolume(int uid, int v);
    int SetAINSMode(bool enable);
    int SetRecordingSignalVolume(int v);
    int Pause();
    int Resume();
    int RenewToken(const std::string& token);
    int StartEchoTest(const Engine::Voice::EchoTestConfiguration& setting);
    int StopEchoTest();
    int SetEnableSpeakerphone(bool bSpeaker);
    bool IsSpeakerphoneEnabled() { return mInitState && _voiceSystem->IsSpeakerphoneEnabled(); }
    bool GetHasMicrophone() { return mInitState && _voiceSystem->GetHasMicrophone(); }
    // Unguarded, so the permission can be asked for before a room is set up.
    void RequestMicrophone() { _voiceSystem->RequestMicrophone(); }
    int EnableLocalAudio(bool enable);
    int MuteLocalAudioStream(bool mute);
    int MuteRemoteAudioStream(int uid, bool mute);
    int StartAudioMixing(const std::string& filePath, bool isLoop, int cycle);
    int StartAudioMixing(const std::string& filePath, bool isLoop, int cycle, int startPosition);
    int StopAudioMixing();
    int PauseAudioMixing();
    int ResumeAudioMixing();
    int AdjustAudioMixingVolume(int volume);
    int GetAudioMixingDuration();
    int GetAudioMixingCurrentPosition();
    int SetAudioMixingPosition(int position);
    int MuteAllRemoteAudioStreams(bool mute);

private:
    std::unique_ptr<VoiceSystem> _voiceSystem;
    // Written by Init, UnInit and OnDestroy; it opens or closes all the guarded calls at once.
    bool mInitState = false;
};

}  // namespace Tarvik
