/*
 * Forwards script calls to the back-end it owns, letting most of them through only while
 * mInitState is true. Init sets that flag from the back-end's own status, and UnInit and OnDestroy
 * clear it. The back-end object itself lives as long as the manager, so Init can be called again
 * after UnInit.
 */
#include "HUD/VoiceSystem/VoiceSystem/VoiceMgr.h"

#include "HUD/VoiceSystem/VoiceSystem/RtcVoiceSystem.h"

namespace Tarvik {

// The conditional evaluates expr only when the flag is set, so before Init the back-end is not
// called at all and the caller gets -999999.
#define GUARDED(expr) (mInitState ? (expr) : VoiceSystem::kNotAvailable)

// The back-end is there before the component wakes too (scripts may call an inactive one).
VoiceMgr::VoiceMgr() : _voiceSystem(std::make_unique<RtcVoiceSystem>()) {}

VoiceMgr::~VoiceMgr() = default;

void VoiceMgr::Awake() { Singleton::Awake(); }

// Not guarded: the back-end gets this call before Init and after UnInit too, so an override has to
// cope without an engine.
void VoiceMgr::Update() { _voiceSystem->Update(); }

// Goes through the guarded methods, so a pause before Init does nothing; the result is dropped.
void VoiceMgr::OnApplicationPause(bool pause) {
    if (pause) Pause();
    else Resume();
}

void VoiceMgr::OnDestroy() {
    Singleton::OnDestroy();
    // Called whatever mInitState says, so the back-end can release what it holds even after an
    // Init that failed.
    _voiceSystem->OnDestroy();
    mInitState = false;
}

int VoiceMgr::Init(const std::string& appId, LuaBehaviour* lua) {
    const int result = _voiceSystem->Init(appId, lua);
    // Asks the back-end rather than testing result, so the flag follows whether an engine is
    // really there. A later Init that fails also closes the guard again.
    mInitState = _voiceSystem->GetInitStatus();
    return result;
}

int VoiceMgr::UnInit() {
    // A second UnInit stops here with -999999 and does not reach the back-end.
    if (!mInitState) return VoiceSystem::kNotAvailable;
    const int result = _voiceSystem->UnInit();
    // The engine is gone: nothing guarded reaches it any more.
    mInitState = false;
    return result;
}

int VoiceMgr::UpdateChannelMediaOptions(const Engine::Voice::ChannelMediaOptions& op) {
    return GUARDED(_voiceSystem->UpdateChannelMediaOptions(op));
}
int VoiceMgr::JoinChannel(const std::string& token, const std::string& channelName, int uid, const std::string& info) {
    return GUARDED(_voiceSystem->JoinChannel(token, channelName, uid, info));
}
int VoiceMgr::LeaveChannel() { return GUARDED(_voiceSystem->LeaveChannel()); }
int VoiceMgr::SetPlayVolume(int v) { return GUARDED(_voiceSystem->SetPlayVolume(v)); }
int VoiceMgr::SetUserPlayVolume(int uid, int v) {
    // The script's signed id is converted modulo 2^32: 7 stays 7, and -1 becomes 4294967295.
    return GUARDED(_voiceSystem->SetUserPlayVolume(static_cast<std::uint32_t>(uid), v));
}
int VoiceMgr::SetAINSMode(bool enable) { return GUARDED(_voiceSystem->SetAINSMode(enable)); }
int VoiceMgr::SetRecordingSignalVolume(int v) { return GUARDED(_voiceSystem->SetRecordingSignalVolume(v)); }
int VoiceMgr::Pause() { return GUARDED(_voiceSystem->Pause()); }
int VoiceMgr::Resume() { return GUARDED(_voiceSystem->Resume()); }
int VoiceMgr::RenewToken(const std::string& token) { return GUARDED(_voiceSystem->RenewToken(token)); }
int VoiceMgr::StartEchoTest(const Engine::Voice::EchoTestConfiguration& setting) {
    return GUARDED(_voiceSystem->StartEchoTest(setting));
}
int VoiceMgr::StopEchoTest() { return GUARDED(_voiceSystem->StopEchoTest()); }
int VoiceMgr::SetEnableSpeakerphone(bool bSpeaker) { return GUARDED(_voiceSystem->SetEnableSpeakerphone(bSpeaker)); }
int VoiceMgr::EnableLocalAudio(bool enable) { return GUARDED(_voiceSystem->EnableLocalAudio(enable)); }
int VoiceMgr::MuteLocalAudioStream(bool mute) { return GUARDED(_voiceSystem->MuteLocalAudioStream(mute)); }
int VoiceMgr::MuteRemoteAudioStream(int uid, bool mute) {
    return GUARDED(_voiceSystem->MuteRemoteAudioStream(static_cast<std::uint32_t>(uid), mute));
}
int VoiceMgr::StartAudioMixing(const std::string& filePath, bool isLoop, int cycle) {
    return GUARDED(_voiceSystem->StartAudioMixing(filePath, isLoop, cycle));
}
int VoiceMgr::StartAudioMixing(const std::string& filePath, bool isLoop, int cycle, int startPosition) {
    return GUARDED(_voiceSystem->StartAudioMixing(filePath, isLoop, cycle, startPosition));
}
int VoiceMgr::StopAudioMixing() { return GUARDED(_voiceSystem->StopAudioMixing()); }
int VoiceMgr::PauseAudioMixing() { return GUARDED(_voiceSystem->PauseAudioMixing()); }
int VoiceMgr::ResumeAudioMixing() { return GUARDED(_voiceSystem->ResumeAudioMixing()); }
int VoiceMgr::AdjustAudioMixingVolume(int volume) { return GUARDED(_voiceSystem->AdjustAudioMixingVolume(volume)); }
int VoiceMgr::GetAudioMixingDuration() { return GUARDED(_voiceSystem->GetAudioMixingDuration()); }
// Before Init this gives -999999, which a caller must tell apart from a real position.
int VoiceMgr::GetAudioMixingCurrentPosition() { return GUARDED(_voiceSystem->GetAudioMixingCurrentPosition()); }
int VoiceMgr::SetAudioMixingPosition(int position) { return GUARDED(_voiceSystem->SetAudioMixingPosition(position)); }
int VoiceMgr::MuteAllRemoteAudioStreams(bool mute) { return GUARDED(_voiceSystem->MuteAllRemoteAudioStreams(mute)); }

}  // namespace Tarvik
