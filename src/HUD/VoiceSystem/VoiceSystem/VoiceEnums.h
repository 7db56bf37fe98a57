/*
 * Pairs engine values with text names at compile time, one EnumMembers specialization per
 * enumeration. VoiceEnumName turns a value into text for messages, while the templated
 * VoiceEnumLua::Publish walks the same list to make the script objects. The strings are therefore
 * also the field names that scripts read, so changing one breaks the scripts that use the old
 * name. A value left out of its list shows up as a bare number, both in text and in scripts.
 */
#pragma once
// Member names of the engine's enumerations (debug text and script tables), in the form of AppEnums.h.
#include <string>

#include "BaseFrame/Common/AppEnums.h"
#include "platform/voice/VoiceEngine.h"

namespace Tarvik {

// A new engine error code needs an entry here before scripts can compare it with a named member;
// until then NamedStack::Push hands them its plain number.
template <> struct EnumMembers<Engine::Voice::ErrorCode> {
    using E = Engine::Voice::ErrorCode;
    // A static constexpr member is implicitly inline, so several sources can include this header
    // without a separate definition of the list.
    static constexpr EnumMember<E> list[] = {
        {"Ok", E::Ok}, {"InvalidArgument", E::InvalidArgument}, {"NotInitialized", E::NotInitialized},
        {"Refused", E::Refused}, {"InvalidAppId", E::InvalidAppId}, {"InvalidChannelName", E::InvalidChannelName},
        {"InvalidToken", E::InvalidToken}};
};
template <> struct EnumMembers<Engine::Voice::ChannelProfile> {
    using E = Engine::Voice::ChannelProfile;
    static constexpr EnumMember<E> list[] = {
        {"Communication", E::Communication}, {"LiveBroadcasting", E::LiveBroadcasting}};
};
template <> struct EnumMembers<Engine::Voice::AudioScenario> {
    using E = Engine::Voice::AudioScenario;
    static constexpr EnumMember<E> list[] = {
        {"Default", E::Default}, {"GameStreaming", E::GameStreaming}, {"ChatRoom", E::ChatRoom}};
};
template <> struct EnumMembers<Engine::Voice::ClientRole> {
    using E = Engine::Voice::ClientRole;
    static constexpr EnumMember<E> list[] = {{"Broadcaster", E::Broadcaster}, {"Audience", E::Audience}};
};
template <> struct EnumMembers<Engine::Voice::UserOfflineReason> {
    using E = Engine::Voice::UserOfflineReason;
    static constexpr EnumMember<E> list[] = {
        {"Quit", E::Quit}, {"Dropped", E::Dropped}, {"BecomeAudience", E::BecomeAudience}};
};
template <> struct EnumMembers<Engine::Voice::ConnectionState> {
    using E = Engine::Voice::ConnectionState;
    static constexpr EnumMember<E> list[] = {
        {"Disconnected", E::Disconnected}, {"Connecting", E::Connecting}, {"Connected", E::Connected},
        {"Reconnecting", E::Reconnecting}, {"Failed", E::Failed}};
};
// Connecting and InvalidToken also appear in other lists. That causes no clash, because each
// enumeration has its own registry table; in scripts the Connecting of this list is a different
// object from the one of ConnectionState, and the two never compare equal.
template <> struct EnumMembers<Engine::Voice::ConnectionChangedReason> {
    using E = Engine::Voice::ConnectionChangedReason;
    static constexpr EnumMember<E> list[] = {
        {"Connecting", E::Connecting}, {"JoinSuccess", E::JoinSuccess}, {"Interrupted", E::Interrupted},
        {"JoinFailed", E::JoinFailed}, {"LeaveChannel", E::LeaveChannel}, {"InvalidToken", E::InvalidToken},
        {"TokenExpired", E::TokenExpired}, {"Lost", E::Lost}, {"Rejoined", E::Rejoined},
        {"InvalidAppId", E::InvalidAppId}, {"InvalidChannelName", E::InvalidChannelName}};
};
template <> struct EnumMembers<Engine::Voice::RoleChangeFailedReason> {
    using E = Engine::Voice::RoleChangeFailedReason;
    static constexpr EnumMember<E> list[] = {
        {"NotAuthorized", E::NotAuthorized}, {"RequestTimedOut", E::RequestTimedOut},
        {"ConnectionFailed", E::ConnectionFailed}};
};
template <> struct EnumMembers<Engine::Voice::AudioMixingState> {
    using E = Engine::Voice::AudioMixingState;
    static constexpr EnumMember<E> list[] = {
        {"Playing", E::Playing}, {"Paused", E::Paused}, {"Stopped", E::Stopped}, {"Finished", E::Finished},
        {"Failed", E::Failed}};
};
// The reason goes by its own names, apart from the state: Stopped belongs to AudioMixingState and
// StoppedByUser to this list, so a script must look each one up under its own enumeration.
template <> struct EnumMembers<Engine::Voice::AudioMixingReason> {
    using E = Engine::Voice::AudioMixingReason;
    static constexpr EnumMember<E> list[] = {
        {"Ok", E::Ok}, {"CanNotOpen", E::CanNotOpen}, {"AllLoopsCompleted", E::AllLoopsCompleted},
        {"StartedByUser", E::StartedByUser}, {"PausedByUser", E::PausedByUser}, {"ResumedByUser", E::ResumedByUser},
        {"StoppedByUser", E::StoppedByUser}};
};
template <> struct EnumMembers<Engine::Voice::PublishState> {
    using E = Engine::Voice::PublishState;
    static constexpr EnumMember<E> list[] = {{"NoPublish", E::NoPublish}, {"Publishing", E::Publishing}};
};
template <> struct EnumMembers<Engine::Voice::SubscribeState> {
    using E = Engine::Voice::SubscribeState;
    static constexpr EnumMember<E> list[] = {{"NoSubscribe", E::NoSubscribe}, {"Subscribing", E::Subscribing}};
};
template <> struct EnumMembers<Engine::Voice::LocalAudioState> {
    using E = Engine::Voice::LocalAudioState;
    static constexpr EnumMember<E> list[] = {
        {"Stopped", E::Stopped}, {"Recording", E::Recording}, {"Failed", E::Failed}};
};
// The failing member is spelled Failure here but Failed in LocalAudioState; a script that mixes
// them up reads nil from the published table.
template <> struct EnumMembers<Engine::Voice::LocalAudioReason> {
    using E = Engine::Voice::LocalAudioReason;
    static constexpr EnumMember<E> list[] = {{"Ok", E::Ok}, {"Failure", E::Failure}};
};
// Stopped prints the same for remote audio, local audio and mixing, so a message should also say
// which state it reports.
template <> struct EnumMembers<Engine::Voice::RemoteAudioState> {
    using E = Engine::Voice::RemoteAudioState;
    static constexpr EnumMember<E> list[] = {
        {"Stopped", E::Stopped}, {"Starting", E::Starting}, {"Decoding", E::Decoding}};
};
template <> struct EnumMembers<Engine::Voice::RemoteAudioReason> {
    using E = Engine::Voice::RemoteAudioReason;
    static constexpr EnumMember<E> list[] = {
        {"Internal", E::Internal}, {"LocalMuted", E::LocalMuted}, {"LocalUnmuted", E::LocalUnmuted},
        {"RemoteMuted", E::RemoteMuted}, {"RemoteUnmuted", E::RemoteUnmuted}, {"RemoteOffline", E::RemoteOffline}};
};

// The member name, or the number for a value that names none.
template <class E>
std::string VoiceEnumName(E v) {
    // The pointer is tested before a string is built from it, since constructing std::string from
    // null is undefined. ClientRole::Audience gives "Audience"; a value 42 that is in no entry
    // gives "42".
    const char* name = EnumName(v);
    return name ? name : std::to_string(static_cast<int>(v));
}

}  // namespace Tarvik
