/*
 * Declares the listener that a voice back-end registers with its engine. The overrides share one
 * private template, Deliver, which does the logging and the script call, so an override only has
 * to choose its arguments and debug text. The single piece of state is a pointer back to the voice
 * system, through which the current script component is found at the time of each event.
 */
#pragma once
// Passes the engine's events to the back-end's script component, each under its own name. Main thread.
#include <string>

#include "platform/voice/VoiceEngine.h"

namespace Tarvik {

// A forward declaration is enough for the pointer kept below; the full type is needed only where
// Deliver calls it.
class VoiceSystem;

// RtcVoiceSystem owns the instance and gives the engine a raw pointer to it, so the engine must be
// released before the handler is destroyed.
class RtcEventHandle : public Engine::Voice::IEventHandler {
public:
    // Stores the pointer without taking ownership. A null one is tolerated: events may then be
    // logged but reach no script.
    explicit RtcEventHandle(VoiceSystem* voiceSystem) : mVoiceSystem(voiceSystem) {}

    void OnJoinChannelSuccess(const Engine::Voice::RtcConnection& c, int elapsed) override;
    void OnLeaveChannel(const Engine::Voice::RtcConnection& c, const Engine::Voice::RtcStats& stats) override;
    void OnUserJoined(const Engine::Voice::RtcConnection& c, std::uint32_t uid, int elapsed) override;
    void OnUserOffline(const Engine::Voice::RtcConnection& c, std::uint32_t uid,
                       Engine::Voice::UserOfflineReason reason) override;
    // Reported without a connection, so a script cannot tell from the arguments which channel was
    // affected.
    void OnError(int err, const std::string& msg) override;
    void OnConnectionLost(const Engine::Voice::RtcConnection& c) override;
    void OnConnectionStateChanged(const Engine::Voice::RtcConnection& c, Engine::Voice::ConnectionState state,
                                  Engine::Voice::ConnectionChangedReason reason) override;
    void OnRtcStats(const Engine::Voice::RtcConnection& c, const Engine::Voice::RtcStats& stats) override;
    void OnUserMuteAudio(const Engine::Voice::RtcConnection& c, std::uint32_t uid, bool muted) override;
    void OnRequestToken(const Engine::Voice::RtcConnection& c) override;
    // The token is passed to the script as an argument and must stay out of the debug text.
    void OnTokenPrivilegeWillExpire(const Engine::Voice::RtcConnection& c, const std::string& token) override;
    void OnAudioVolumeIndication(const Engine::Voice::RtcConnection& c,
                                 const std::vector<Engine::Voice::AudioVolumeInfo>& speakers,
                                 std::uint32_t speakerNumber, int totalVolume) override;
    void OnAudioMixingPositionChanged(long long position) override;
    void OnAudioMixingStateChanged(Engine::Voice::AudioMixingState state,
                                   Engine::Voice::AudioMixingReason reason) override;
    void OnClientRoleChanged(const Engine::Voice::RtcConnection& c, Engine::Voice::ClientRole oldRole,
                             Engine::Voice::ClientRole newRole,
                             const Engine::Voice::ClientRoleOptions& newRoleOptions) override;
    void OnClientRoleChangeFailed(const Engine::Voice::RtcConnection& c, Engine::Voice::RoleChangeFailedReason reason,
                                  Engine::Voice::ClientRole currentRole) override;
    // Identified by channel name, not by a connection; the subscribe event below works the same
    // way.
    void OnAudioPublishStateChanged(const std::string& channel, Engine::Voice::PublishState oldState,
                                    Engine::Voice::PublishState newState, int elapseSinceLastState) override;
    void OnLocalAudioStateChanged(const Engine::Voice::RtcConnection& c, Engine::Voice::LocalAudioState state,
                                  Engine::Voice::LocalAudioReason reason) override;
    void OnRemoteAudioStateChanged(const Engine::Voice::RtcConnection& c, std::uint32_t uid,
                                   Engine::Voice::RemoteAudioState state, Engine::Voice::RemoteAudioReason reason,
                                   int elapsed) override;
    void OnAudioSubscribeStateChanged(const std::string& channel, std::uint32_t uid,
                                      Engine::Voice::SubscribeState oldState, Engine::Voice::SubscribeState newState,
                                      int elapseSinceLastState) override;
    void OnRemoteAudioStats(const Engine::Voice::RtcConnection& c, const Engine::Voice::RemoteAudioStats& stats) override;

    // The debug line of an event, with or without a connection.
    static std::string DebugLine(const std::string& event, const Engine::Voice::RtcConnection* c,
                                 const std::string& text);

private:
    // c and debug may each be null: no c drops the connection from the log line, no debug drops
    // the line. args are exactly what the Lua function receives, so a connection meant for the
    // script must be repeated there.
    template <class... A>
    void Deliver(const char* name, const Engine::Voice::RtcConnection* c, const std::string* debug, A&&... args);

    // Not owned. It has to outlive this handler, which holds when the voice system keeps the
    // handler as its own member.
    VoiceSystem* mVoiceSystem;
};

}  // namespace Tarvik
