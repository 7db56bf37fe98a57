/*
 * Defines the interface that VoiceMgr drives, with defaults that let a back-end override just the
 * operations it supports. Operations that return int report a missing feature as -999999, and
 * status queries report it as false. The permission part is implemented here and needs no voice
 * engine, only the bridge. The script component is held here as well, so that a back-end can pass
 * events to it.
 */
#pragma once
// The voice back-end base: every operation answers "not available" until a back-end overrides it. The microphone
// goes through the platform bridge.
#include <cstdint>
#include <string>

#include "BaseFrame/Common/EPermissionType.h"
#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "platform/core/Object.h"
#include "platform/voice/VoiceEngine.h"

namespace Tarvik {

class NativeHelper;

class VoiceSystem {
public:
    static constexpr int SampleRate = 16000;
    static constexpr int Channel = 1;
    enum class EErrorType : int { Default = -999999 };
    // The scoped enumeration does not convert to int by itself, so this constant carries the value
    // for the methods that return int.
    static constexpr int kNotAvailable = static_cast<int>(EErrorType::Default);

    virtual ~VoiceSystem();

    // The script component that receives the engine events.
    LuaBehaviour* GetLuaBehaviour() const { return mLuaBehaviour.get(); }
    void SetLuaBehaviour(LuaBehaviour* lua) { mLuaBehaviour = Engine::Ref<LuaBehaviour>(lua); }

    virtual std::string GetVersion() { return ""; }
    // The base keeps lua and still answers kNotAvailable, so an override decides on its own what
    // counts as success.
    virtual int Init(const std::string& appId, LuaBehaviour* lua);
    virtual bool GetInitStatus() { return false; }
    virtual int UnInit() { return kNotAvailable; }
    // VoiceMgr forwards this without checking for initialization, so an override must handle a
    // missing engine.
    virtual void Update() {}
    virtual int UpdateChannelMediaOptions(const Engine::Voice::ChannelMediaOptions&) { return kNotAvailable; }
    virtual int JoinChannel(const std::string&, const std::string&, int, const std::string&) { return kNotAvailable; }
    virtual int LeaveChannel() { return kNotAvailable; }
    virtual int SetPlayVolume(int) { return kNotAvailable; }
    virtual int SetUserPlayVolume(std::uint32_t, int) { return kNotAvailable; }
    virtual int SetParameters(const std::string&) { return kNotAvailable; }
    virtual int SetAINSMode(bool) { return kNotAvailable; }
    virtual int SetRecordingSignalVolume(int) { return kNotAvailable; }
    virtual int Pause() { return kNotAvailable; }
    virtual int Resume() { return kNotAvailable; }
    virtual int RenewToken(const std::string&) { return kNotAvailable; }
    virtual int StartEchoTest(const Engine::Voice::EchoTestConfiguration&) { return kNotAvailable; }
    virtual int StopEchoTest() { return kNotAvailable; }
    virtual int SetEnableSpeakerphone(bool) { return kNotAvailable; }
    virtual bool IsSpeakerphoneEnabled() { return false; }
    virtual bool GetHasMicrophone();
    virtual void RequestMicrophone();
    virtual int EnableLocalAudio(bool) { return kNotAvailable; }
    virtual int MuteLocalAudioStream(bool) { return kNotAvailable; }
    virtual int MuteRemoteAudioStream(std::uint32_t, bool) { return kNotAvailable; }
    // Reached even if Init was never called or failed; an override has to accept that.
    virtual void OnDestroy() {}
    virtual int StartAudioMixing(const std::string&, bool, int) { return kNotAvailable; }
    // A class that overrides just one of the two overloads hides the other for calls made through
    // its own type.
    virtual int StartAudioMixing(const std::string&, bool, int, int) { return kNotAvailable; }
    virtual int StopAudioMixing() { return kNotAvailable; }
    virtual int AdjustAudioMixingVolume(int) { return kNotAvailable; }
    virtual int PauseAudioMixing() { return kNotAvailable; }
    virtual int ResumeAudioMixing() { return kNotAvailable; }
    virtual int GetAudioMixingDuration() { return kNotAvailable; }
    virtual int GetAudioMixingCurrentPosition() { return kNotAvailable; }
    virtual int SetAudioMixingPosition(int) { return kNotAvailable; }
    virtual int MuteAllRemoteAudioStreams(bool) { return kNotAvailable; }
    virtual std::string GetLogPath();
    // The permission type is ignored: any one answer ends the subscription of all three handlers.
    // An override should call the base or RemoveAllPermissionEvent, or the handlers stay until the
    // next request or destruction.
    virtual void PermissionGranted(EPermissionType) { RemoveAllPermissionEvent(); }
    virtual void PermissionDenied(EPermissionType) { RemoveAllPermissionEvent(); }
    virtual void PermissionDeniedAndDontAskAgain(EPermissionType) { RemoveAllPermissionEvent(); }
    virtual void RemoveAllPermissionEvent();

    // Testing one id is enough, because the three are set together and cleared together.
    bool HasPermissionHandlers() const { return mGrantedId != 0; }

private:
    Engine::Ref<LuaBehaviour> mLuaBehaviour;
    Engine::Ref<NativeHelper> mBridge;  // where the permission handlers are subscribed
    int mGrantedId = 0, mDeniedId = 0, mDeniedForeverId = 0;
};

}  // namespace Tarvik
