/*
 * Turns engine callbacks into Lua calls of the same name. Each handler builds an optional debug
 * text and hands it, with the script arguments, to Deliver, which logs the text in debug mode,
 * finds the script component and calls it. A null debug pointer keeps an event out of the log, and
 * a null connection shortens the log prefix. Script errors derived from std::exception end in
 * Deliver and do not travel back into the engine.
 */
#include "HUD/VoiceSystem/VoiceSystem/RtcEventHandle.h"

#include "HUD/VoiceSystem/VoiceSystem/VoiceEnumsLua.h"

#include "BaseFrame/Common/AppSettings.h"
#include "HUD/VoiceSystem/VoiceSystem/VoiceEnums.h"
#include "HUD/VoiceSystem/VoiceSystem/VoiceSystem.h"
#include "platform/core/Debug.h"

namespace Tarvik {

using namespace Engine::Voice;

namespace {

// One short name for turning any logged value into text, so the handlers need not care about its
// type. Booleans come out as True or False.
std::string S(int v) { return std::to_string(v); }
std::string S(std::uint32_t v) { return std::to_string(v); }
std::string S(bool v) { return v ? "True" : "False"; }
// Limited to enum types, so integers and booleans keep their own overloads; an enum is logged by
// name through VoiceEnumName.
template <class E>
std::string S(E v) requires std::is_enum_v<E> { return VoiceEnumName(v); }

}  // namespace

// For localUid 7 in channel room, a join gives "[OnUserJoined] - localUid:7, channelId:room,
// remoteUid:9 joined, elapsed:120". Without a connection the text follows the event name directly.
std::string RtcEventHandle::DebugLine(const std::string& event, const RtcConnection* c, const std::string& text) {
    if (!c) return "[" + event + "] - " + text;
    return "[" + event + "] - localUid:" + std::to_string(c->localUid) + ", channelId:" + c->channelId + ", " + text;
}

// The name serves as both log tag and Lua function name, so changing it changes what scripts must
// define. The template body can live here because its uses are all in this file.
template <class... A>
void RtcEventHandle::Deliver(const char* name, const RtcConnection* c, const std::string* debug, A&&... args) {
    // Logged before the receiver is looked up, so a debug log shows the event even when no script
    // is there to take it.
    if (debug && AppSettings::IsDebug()) Engine::Debug::Log(DebugLine(name, c, *debug));
    if (!mVoiceSystem) return;
    LuaBehaviour* lua = mVoiceSystem->GetLuaBehaviour();
    // The component is fetched anew for each event and skipped once destroyed, so an event that
    // arrives late is dropped quietly.
    if (!lua || lua->IsDestroy) return;
    // A failing script handler is logged and the event counts as delivered; later events are still
    // passed on.
    try {
        lua->CallLua(name, std::forward<A>(args)...);
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
    }
}

void RtcEventHandle::OnJoinChannelSuccess(const RtcConnection& c, int elapsed) {
    const std::string d = "elapsed:" + S(elapsed);
    Deliver("OnJoinChannelSuccess", &c, &d, c, elapsed);
}

void RtcEventHandle::OnLeaveChannel(const RtcConnection& c, const RtcStats& stats) {
    const std::string d = "state:" + S(stats.duration);
    Deliver("OnLeaveChannel", &c, &d, c, stats);
}

// The connection is passed twice on purpose: once as a pointer for the log prefix, once as the
// first script argument.
void RtcEventHandle::OnUserJoined(const RtcConnection& c, std::uint32_t uid, int elapsed) {
    const std::string d = "remoteUid:" + S(uid) + " joined, elapsed:" + S(elapsed);
    Deliver("OnUserJoined", &c, &d, c, uid, elapsed);
}

// The log shows the reason by name, while the script receives the enum value itself.
void RtcEventHandle::OnUserOffline(const RtcConnection& c, std::uint32_t uid, UserOfflineReason reason) {
    const std::string d = "remoteUid:" + S(uid) + ", reason:" + S(reason);
    Deliver("OnUserOffline", &c, &d, c, uid, reason);
}

// Has no connection, so the line reads like "[OnError] - err:5, msg:text" and the script gets the
// code and message alone.
void RtcEventHandle::OnError(int err, const std::string& msg) {
    const std::string d = "err:" + S(err) + ", msg:" + msg;
    Deliver("OnError", nullptr, &d, err, msg);
}

// There is no detail to add, but the debug pointer is not null, so the event and its connection
// are still logged.
void RtcEventHandle::OnConnectionLost(const RtcConnection& c) {
    const std::string d;
    Deliver("OnConnectionLost", &c, &d, c);
}

void RtcEventHandle::OnConnectionStateChanged(const RtcConnection& c, ConnectionState state,
                                              ConnectionChangedReason reason) {
    const std::string d = "state:" + S(state) + ", reason:" + S(reason);
    Deliver("OnConnectionStateChanged", &c, &d, c);
}

// The null debug pointer means this event leaves no log line, even in debug mode.
void RtcEventHandle::OnRtcStats(const RtcConnection& c, const RtcStats& stats) {
    Deliver("OnRtcStats", &c, nullptr, c, stats);
}

void RtcEventHandle::OnUserMuteAudio(const RtcConnection& c, std::uint32_t uid, bool muted) {
    const std::string d = "remoteUid:" + S(uid) + ", muted:" + S(muted);
    Deliver("OnUserMuteAudio", &c, &d, c, uid, muted);
}

void RtcEventHandle::OnRequestToken(const RtcConnection& c) {
    const std::string d;
    Deliver("OnRequestToken", &c, &d, c);
}

void RtcEventHandle::OnTokenPrivilegeWillExpire(const RtcConnection& c, const std::string& token) {
    const std::string d;  // the token is never logged
    Deliver("OnTokenPrivilegeWillExpire", &c, &d, c, token);
}

// Also kept out of the log. The script gets the speaker list together with the count and total
// reported by the engine.
void RtcEventHandle::OnAudioVolumeIndication(const RtcConnection& c, const std::vector<AudioVolumeInfo>& speakers,
                                             std::uint32_t speakerNumber, int totalVolume) {
    Deliver("OnAudioVolumeIndication", &c, nullptr, c, speakers, speakerNumber, totalVolume);
}

// Neither connection nor log line: the position is the whole event.
void RtcEventHandle::OnAudioMixingPositionChanged(long long position) {
    Deliver("OnAudioMixingPositionChanged", nullptr, nullptr, position);
}

void RtcEventHandle::OnAudioMixingStateChanged(AudioMixingState state, AudioMixingReason reason) {
    const std::string d = "state:" + S(state) + ", reason:" + S(reason);
    Deliver("OnAudioMixingStateChanged", nullptr, &d, state, reason);
}

void RtcEventHandle::OnClientRoleChanged(const RtcConnection& c, ClientRole oldRole, ClientRole newRole,
                                         const ClientRoleOptions& newRoleOptions) {
    const std::string d = "oldRole:" + S(oldRole) + ", newRole:" + S(newRole);
    Deliver("OnClientRoleChanged", &c, &d, c, oldRole, newRole, newRoleOptions);
}

void RtcEventHandle::OnClientRoleChangeFailed(const RtcConnection& c, RoleChangeFailedReason reason,
                                              ClientRole currentRole) {
    const std::string d = "reason:" + S(reason) + ", currentRole:" + S(currentRole);
    Deliver("OnClientRoleChangeFailed", &c, &d, c, reason, currentRole);
}

// The engine names the channel here instead of giving a connection, so the channel goes into the
// text itself to keep the log line traceable.
void RtcEventHandle::OnAudioPublishStateChanged(const std::string& channel, PublishState oldState,
                                                PublishState newState, int elapseSinceLastState) {
    const std::string d = "channel:" + channel + ", oldState:" + S(oldState) + ",newState:" + S(newState) +
                          ",elapseSinceLastState:" + S(elapseSinceLastState);
    Deliver("OnAudioPublishStateChanged", nullptr, &d, channel, oldState, newState, elapseSinceLastState);
}

void RtcEventHandle::OnLocalAudioStateChanged(const RtcConnection& c, LocalAudioState state, LocalAudioReason reason) {
    const std::string d = "state:" + S(state) + ", reason:" + S(reason);
    Deliver("OnLocalAudioStateChanged", &c, &d, c, state, reason);
}

void RtcEventHandle::OnRemoteAudioStateChanged(const RtcConnection& c, std::uint32_t uid, RemoteAudioState state,
                                               RemoteAudioReason reason, int elapsed) {
    const std::string d = "remoteUid:" + S(uid) + ", state:" + S(state) + ", reason:" + S(reason);
    Deliver("OnRemoteAudioStateChanged", &c, &d, c, uid, state, reason, elapsed);
}

// As with the publish event, the channel name stands in for the connection and is the first script
// argument.
void RtcEventHandle::OnAudioSubscribeStateChanged(const std::string& channel, std::uint32_t uid,
                                                  SubscribeState oldState, SubscribeState newState,
                                                  int elapseSinceLastState) {
    const std::string d = "channel:" + channel + ", oldState:" + S(oldState) + ",newState:" + S(newState) +
                          ",elapseSinceLastState:" + S(elapseSinceLastState);
    Deliver("OnAudioSubscribeStateChanged", nullptr, &d, channel, uid, oldState, newState, elapseSinceLastState);
}

// Logs just the remote uid, while the script receives the complete stats object.
void RtcEventHandle::OnRemoteAudioStats(const RtcConnection& c, const RemoteAudioStats& stats) {
    const std::string d = "remoteUid:" + S(stats.uid);
    Deliver("OnRemoteAudioStats", &c, &d, c, stats);
}

}  // namespace Tarvik
