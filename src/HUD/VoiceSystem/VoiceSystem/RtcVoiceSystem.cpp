/*
 * Runs voice chat on an RTC engine owned by this object. Init builds the engine from the app
 * settings, attaches an event handler for scripts and a frame observer for transcription, and
 * returns the engine's initialisation result. Afterwards the calls are thin forwards through
 * RTC_CALL, which does not evaluate its expression when there is no engine. Publishing the
 * microphone or leaving a channel also starts or stops the transcriber. UnInit, a second Init and
 * the destructor all end in ReleaseEngine, which keeps the teardown order.
 */
#include "HUD/VoiceSystem/VoiceSystem/RtcVoiceSystem.h"

#include "BaseFrame/Common/AppSettings.h"
#include "HUD/VoiceSystem/VoiceTranslateRealtime/VoiceTranslateRealTime.h"
#include "platform/core/Debug.h"
#include "platform/voice/MicSignal.h"

namespace Tarvik {

using namespace Engine::Voice;

namespace {
const char* TrueFalse(bool v) { return v ? "True" : "False"; }
}  // namespace

// Without an engine (before Init, after UnInit) every call answers "not available".
#define RTC_CALL(expr) (_rtcEngine ? (expr) : VoiceSystem::kNotAvailable)

// Releases here, while the observer and handler members still exist; they are destroyed only after
// this body has run.
RtcVoiceSystem::~RtcVoiceSystem() { ReleaseEngine(); }

// Starts from the engine defaults, so a setting that is missing or empty leaves its field as it
// was.
EngineSettings RtcVoiceSystem::SettingsFromApp() {
    EngineSettings s = RtcEngine::DefaultSettings();
    if (auto url = AppSettings::GetValue(kServerSetting); url && !url->empty()) s.serverUrl = *url;
    if (auto mic = AppSettings::GetValue(kMicSetting); mic && !mic->empty()) {
        // The words tone and noise must match exactly. Anything else, Tone included, is taken as
        // the path of a WAV file.
        if (*mic == "tone") {
            s.mic.kind = MicSource::Kind::Tone;
        } else if (*mic == "noise") {
            s.mic.kind = MicSource::Kind::Noise;
        } else {
            s.mic.kind = MicSource::Kind::Wav;
            s.mic.wavPath = *mic;
            // An unreadable file records silence: say so.
            const auto samples = MicSignal::ReadWav(*mic).size();
            // The file is read here just to count its samples for the log; the settings carry the
            // path alone. A bad file does not stop Init.
            if (samples == 0) Engine::Debug::LogError("voice: cannot read the microphone file " + *mic + ", recording silence");
            else Engine::Debug::Log("voice: microphone " + *mic + " (" + std::to_string(samples) + " samples, looped)");
        }
    }
    return s;
}

std::string RtcVoiceSystem::GetVersion() { return _rtcEngine ? _rtcEngine->GetVersion() : ""; }

int RtcVoiceSystem::Init(const std::string& appId, LuaBehaviour* lua) {
    // A second Init replaces the live engine.
    ReleaseEngine();
    // Set before the handler is registered, so the first event already finds its script component.
    SetLuaBehaviour(lua);
    // Has to come before the engine is created, so that creation can pick up these defaults.
    RtcEngine::SetDefaultSettings(SettingsFromApp());
    // sCreateEngine, when set, supplies the engine in place of the built-in one. It must not
    // return null, as the result is used at once.
    _rtcEngine = sCreateEngine ? sCreateEngine() : RtcEngine::Create();
    EngineContext context;
    context.appId = appId;
    context.channelProfile = ChannelProfile::LiveBroadcasting;
    context.audioScenario = AudioScenario::GameStreaming;
    context.areaCode = -1;
    // A failing result does not end the setup: it is recorded, the remaining steps still run, and
    // the caller gets it at the end.
    _initState = _rtcEngine->Initialize(context);
    const int result = _initState;
    _rtcEngine->EnableAudio();
    // Starts in the audience role, so joining a channel does not by itself make this user a
    // broadcaster.
    _rtcEngine->SetClientRole(ClientRole::Audience);
    mEventHandle = std::make_unique<RtcEventHandle>(this);
    // The engine gets a raw pointer and mEventHandle keeps the object alive, so it may be reset
    // only after the engine is gone.
    _rtcEngine->RegisterEventHandler(mEventHandle.get());
    _rtcEngine->EnableAudioVolumeIndication(200, 3, true);
    // Replaces the GameStreaming scenario that the context gave to Initialize.
    _rtcEngine->SetAudioScenario(AudioScenario::ChatRoom);
    mObserver = std::make_unique<AudioFrameObserver>();
    // From here recorded frames can reach the transcriber, on the capture thread.
    _rtcEngine->RegisterAudioFrameObserver(mObserver.get(), 2, 0);
    _rtcEngine->SetRecordingAudioFrameParameters(SampleRate, Channel, 0, 16384);
    Engine::Debug::Log("RtcVoiceSystem Init, version:" + _rtcEngine->GetVersion());
    return result;
}

// Without an engine this returns 0 at once, so a repeated call does no harm.
int RtcVoiceSystem::UnInit() {
    if (!_rtcEngine) return 0;
    Engine::Debug::Log(std::string("RtcVoiceSystem UnInit, speakerphone:") + TrueFalse(IsSpeakerphoneEnabled()));
    // Unregistered before leaving, so the events caused by this shutdown are not sent to the
    // script.
    _rtcEngine->UnregisterEventHandler(mEventHandle.get());
    LeaveChannel();
    ReleaseEngine();
    Engine::Debug::Log(std::string("RtcVoiceSystem released, speakerphone:") + TrueFalse(IsSpeakerphoneEnabled()));
    return 0;
}

// Does nothing without an engine, which lets Init and the destructor call it freely.
void RtcVoiceSystem::ReleaseEngine() {
    if (!_rtcEngine) return;
    // Release stops the capture thread first, so the observer outlives its last call.
    _rtcEngine->Release();
    _rtcEngine.reset();
    // The engine held raw pointers to both objects, so they go only after it has been destroyed.
    mObserver.reset();
    mEventHandle.reset();
    _initState = VoiceSystem::kNotAvailable;
}

// An unset publishMicrophoneTrack counts as false and stops the transcriber, just like an explicit
// false. The transcriber is switched first, and that happens even when no engine exists.
int RtcVoiceSystem::UpdateChannelMediaOptions(const ChannelMediaOptions& op) {
    if (VoiceTranslateRealTime* translator = VoiceTranslateRealTime::Get()) {
        if (op.publishMicrophoneTrack.value_or(false)) translator->Init();
        else translator->Stop();
    }
    return RTC_CALL(_rtcEngine->UpdateChannelMediaOptions(op));
}

// The engine takes info before the uid, unlike this signature. The cast keeps the bits of a
// negative uid, so -1 becomes 4294967295.
int RtcVoiceSystem::JoinChannel(const std::string& token, const std::string& channelName, int uid,
                                const std::string& info) {
    return RTC_CALL(_rtcEngine->JoinChannel(token, channelName, info, static_cast<std::uint32_t>(uid)));
}

// The transcriber is stopped first, and also when there is no engine to leave with.
int RtcVoiceSystem::LeaveChannel() {
    if (VoiceTranslateRealTime* translator = VoiceTranslateRealTime::Get()) translator->Stop();
    return RTC_CALL(_rtcEngine->LeaveChannel());
}

int RtcVoiceSystem::SetPlayVolume(int v) { return RTC_CALL(_rtcEngine->AdjustPlaybackSignalVolume(v)); }
int RtcVoiceSystem::SetUserPlayVolume(std::uint32_t uid, int v) {
    return RTC_CALL(_rtcEngine->AdjustUserPlaybackSignalVolume(uid, v));
}
int RtcVoiceSystem::SetParameters(const std::string& param) { return RTC_CALL(_rtcEngine->SetParameters(param)); }
// Callers can switch the feature on or off, but the engine's second argument is fixed at 0.
int RtcVoiceSystem::SetAINSMode(bool enabled) { return RTC_CALL(_rtcEngine->SetAINSMode(enabled, 0)); }
int RtcVoiceSystem::SetRecordingSignalVolume(int v) { return RTC_CALL(_rtcEngine->AdjustRecordingSignalVolume(v)); }
int RtcVoiceSystem::RenewToken(const std::string& token) { return RTC_CALL(_rtcEngine->RenewToken(token)); }
int RtcVoiceSystem::StartEchoTest(const EchoTestConfiguration& setting) {
    return RTC_CALL(_rtcEngine->StartEchoTest(setting));
}
int RtcVoiceSystem::StopEchoTest() { return RTC_CALL(_rtcEngine->StopEchoTest()); }
int RtcVoiceSystem::EnableLocalAudio(bool enable) { return RTC_CALL(_rtcEngine->EnableLocalAudio(enable)); }
int RtcVoiceSystem::MuteLocalAudioStream(bool mute) { return RTC_CALL(_rtcEngine->MuteLocalAudioStream(mute)); }
int RtcVoiceSystem::MuteRemoteAudioStream(std::uint32_t uid, bool mute) {
    return RTC_CALL(_rtcEngine->MuteRemoteAudioStream(uid, mute));
}
// The form without a start position plays from 0. Its flag goes to the same engine parameter as
// isLoop in the overload below.
int RtcVoiceSystem::StartAudioMixing(const std::string& filePath, bool isLocal, int cycle) {
    return RTC_CALL(_rtcEngine->StartAudioMixing(filePath, isLocal, cycle, 0));
}
int RtcVoiceSystem::StartAudioMixing(const std::string& filePath, bool isLoop, int cycle, int startPosition) {
    return RTC_CALL(_rtcEngine->StartAudioMixing(filePath, isLoop, cycle, startPosition));
}
int RtcVoiceSystem::StopAudioMixing() { return RTC_CALL(_rtcEngine->StopAudioMixing()); }
int RtcVoiceSystem::AdjustAudioMixingVolume(int volume) { return RTC_CALL(_rtcEngine->AdjustAudioMixingVolume(volume)); }
int RtcVoiceSystem::PauseAudioMixing() { return RTC_CALL(_rtcEngine->PauseAudioMixing()); }
int RtcVoiceSystem::ResumeAudioMixing() { return RTC_CALL(_rtcEngine->ResumeAudioMixing()); }
// Without an engine this and the position query give kNotAvailable, so callers must check for it
// before using the result as a time.
int RtcVoiceSystem::GetAudioMixingDuration() { return RTC_CALL(_rtcEngine->GetAudioMixingDuration()); }
int RtcVoiceSystem::GetAudioMixingCurrentPosition() { return RTC_CALL(_rtcEngine->GetAudioMixingCurrentPosition()); }
int RtcVoiceSystem::SetAudioMixingPosition(int position) { return RTC_CALL(_rtcEngine->SetAudioMixingPosition(position)); }
int RtcVoiceSystem::MuteAllRemoteAudioStreams(bool mute) { return RTC_CALL(_rtcEngine->MuteAllRemoteAudioStreams(mute)); }

}  // namespace Tarvik
