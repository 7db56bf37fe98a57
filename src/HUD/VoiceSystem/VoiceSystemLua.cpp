/*
 * Makes the voice features reachable from Lua. RegisterVoiceTypes describes three component
 * classes to the engine's type system once per process, while PublishVoiceSystem fills one Lua
 * state with enumerations, data structs, the room classes, the transcriber and the voice message
 * manager. Nearly all of it maps a dotted script name to a C++ member; the logic beyond that sits
 * in the enumeration name lookup and in the optional start position of audio mixing. Scripts
 * depend on the name strings, so a C++ member can be renamed without harm to them while its string
 * stays.
 */
#include "HUD/VoiceSystem/VoiceSystemLua.h"

#include "HUD/VoiceSystem/VoiceSystem/VoiceEnumsLua.h"

#include <mutex>

#include "BaseFrame/Common/SingletonLua.h"
#include "HUD/VoiceSystem/ChatAudioSystem/ChatAudioMgr.h"
#include "HUD/VoiceSystem/VoiceSystem/RtcVoiceSystem.h"
#include "HUD/VoiceSystem/VoiceSystem/VoiceEnums.h"
#include "HUD/VoiceSystem/VoiceSystem/VoiceMgr.h"
#include "HUD/VoiceSystem/VoiceTranslateRealtime/VoiceTranslateRealTime.h"
#include "platform/core/TypeInfo.h"
#include "platform/lua/Lua.h"

namespace Tarvik {

using namespace Engine::Lua;
namespace V = Engine::Voice;

void RegisterVoiceTypes() {
    static std::once_flag once;
    // The first caller runs the registrations and callers that arrive meanwhile wait for it to
    // finish, so the types are registered once. Should a registration throw, the flag stays unset
    // and the next call tries them all again.
    std::call_once(once, [] {
        // These strings match the names given to Class for the same types further down, so the two
        // have to change together. MonoBehaviour is named as the base in both places.
        Engine::TypeInfo::Register<VoiceMgr, Engine::MonoBehaviour>("Tarvik.VoiceMgr");
        Engine::TypeInfo::Register<VoiceTranslateRealTime, Engine::MonoBehaviour>("Tarvik.VoiceTranslateRealTime");
        Engine::TypeInfo::Register<ChatAudioMgr, Engine::MonoBehaviour>("Tarvik.ChatAudioMgr");
    });
}

namespace {

// Puts an engine enumeration under the common Tarvik.Voice prefix. E cannot be deduced from the
// arguments, so the caller names it: PublishEnum<V::ErrorCode>(lua, "ErrorCode") publishes
// Tarvik.Voice.ErrorCode.
template <class E>
void PublishEnum(LuaState& lua, const std::string& name) {
    VoiceEnumLua::Publish<E>(lua, "Tarvik.Voice." + name);
}

// Publishes the voice engine's own vocabulary: the enumerations, the lookup of their member names,
// then the plain structs. EnumName compares against the short names used here, so a new
// enumeration whose members scripts should be able to print needs a line in both lists.
void PublishEngineTypes(LuaState& lua) {
    PublishEnum<V::ErrorCode>(lua, "ErrorCode");
    PublishEnum<V::ChannelProfile>(lua, "ChannelProfile");
    PublishEnum<V::AudioScenario>(lua, "AudioScenario");
    PublishEnum<V::ClientRole>(lua, "ClientRole");
    PublishEnum<V::UserOfflineReason>(lua, "UserOfflineReason");
    PublishEnum<V::ConnectionState>(lua, "ConnectionState");
    PublishEnum<V::ConnectionChangedReason>(lua, "ConnectionChangedReason");
    PublishEnum<V::RoleChangeFailedReason>(lua, "RoleChangeFailedReason");
    PublishEnum<V::AudioMixingState>(lua, "AudioMixingState");
    PublishEnum<V::AudioMixingReason>(lua, "AudioMixingReason");
    PublishEnum<V::PublishState>(lua, "PublishState");
    PublishEnum<V::SubscribeState>(lua, "SubscribeState");
    PublishEnum<V::LocalAudioState>(lua, "LocalAudioState");
    PublishEnum<V::LocalAudioReason>(lua, "LocalAudioReason");
    PublishEnum<V::RemoteAudioState>(lua, "RemoteAudioState");
    PublishEnum<V::RemoteAudioReason>(lua, "RemoteAudioReason");
    // The member name of an enumeration value: Host.Tarvik.Voice.EnumName("ConnectionState", 3) is "Connected".
    Publish(lua, "Tarvik.Voice.EnumName", [](const std::string& type, VoiceEnumLua::AnyMember member) -> std::optional<std::string> {
        // Turns the run-time choice of a type into a compile-time one. The argument is a throwaway
        // value of which only the type matters: decltype makes it E, and the cast selects the name
        // lookup for that enumeration. With "ConnectionState" and 3, the raw 3 becomes a
        // V::ConnectionState first.
        auto name = [&](auto tag) {
            using E = decltype(tag);
            return VoiceEnumName(static_cast<E>(member.value));
        };
        if (type == "UserOfflineReason") return name(V::UserOfflineReason{});
        if (type == "ConnectionState") return name(V::ConnectionState{});
        if (type == "ConnectionChangedReason") return name(V::ConnectionChangedReason{});
        if (type == "ClientRole") return name(V::ClientRole{});
        if (type == "RoleChangeFailedReason") return name(V::RoleChangeFailedReason{});
        if (type == "AudioMixingState") return name(V::AudioMixingState{});
        if (type == "AudioMixingReason") return name(V::AudioMixingReason{});
        if (type == "PublishState") return name(V::PublishState{});
        if (type == "SubscribeState") return name(V::SubscribeState{});
        if (type == "LocalAudioState") return name(V::LocalAudioState{});
        if (type == "LocalAudioReason") return name(V::LocalAudioReason{});
        if (type == "RemoteAudioState") return name(V::RemoteAudioState{});
        if (type == "RemoteAudioReason") return name(V::RemoteAudioReason{});
        if (type == "ErrorCode") return name(V::ErrorCode{});
        // A type name that matches no test is not an error: the result is an empty optional. The
        // comparison is exact and case-sensitive, and the name comes without the Tarvik.Voice
        // prefix.
        return std::nullopt;
    });

    // The structs from here on are bound by pointers to their data members and have a constructor
    // without arguments, so a script creates one and then sets the fields it needs. A struct
    // member that is not listed stays out of reach through this binding.
    Class<V::RtcConnection>(lua, "Tarvik.Voice.RtcConnection")
        .Ctor<>()
        .Field("channelId", &V::RtcConnection::channelId)
        .Field("localUid", &V::RtcConnection::localUid);
    Class<V::RtcStats>(lua, "Tarvik.Voice.RtcStats")
        .Ctor<>()
        .Field("duration", &V::RtcStats::duration)
        .Field("txBytes", &V::RtcStats::txBytes)
        .Field("rxBytes", &V::RtcStats::rxBytes)
        .Field("userCount", &V::RtcStats::userCount);
    Class<V::RemoteAudioStats>(lua, "Tarvik.Voice.RemoteAudioStats")
        .Ctor<>()
        .Field("uid", &V::RemoteAudioStats::uid)
        .Field("receivedBytes", &V::RemoteAudioStats::receivedBytes)
        .Field("receivedPackets", &V::RemoteAudioStats::receivedPackets)
        .Field("lostPackets", &V::RemoteAudioStats::lostPackets);
    Class<V::AudioVolumeInfo>(lua, "Tarvik.Voice.AudioVolumeInfo")
        .Ctor<>()
        .Field("uid", &V::AudioVolumeInfo::uid)
        .Field("volume", &V::AudioVolumeInfo::volume)
        .Field("vad", &V::AudioVolumeInfo::vad)
        .Field("voicePitch", &V::AudioVolumeInfo::voicePitch);
    Class<V::ChannelMediaOptions>(lua, "Tarvik.Voice.ChannelMediaOptions")
        .Ctor<>()
        .Field("publishMicrophoneTrack", &V::ChannelMediaOptions::publishMicrophoneTrack)
        .Field("clientRoleType", &V::ChannelMediaOptions::clientRoleType)
        .Field("autoSubscribeAudio", &V::ChannelMediaOptions::autoSubscribeAudio)
        .Field("token", &V::ChannelMediaOptions::token);
    Class<V::ClientRoleOptions>(lua, "Tarvik.Voice.ClientRoleOptions")
        .Ctor<>()
        .Field("audienceLatencyLevel", &V::ClientRoleOptions::audienceLatencyLevel);
    Class<V::EchoTestConfiguration>(lua, "Tarvik.Voice.EchoTestConfiguration")
        .Ctor<>()
        .Field("enableAudio", &V::EchoTestConfiguration::enableAudio)
        .Field("intervalInSeconds", &V::EchoTestConfiguration::intervalInSeconds)
        .Field("token", &V::EchoTestConfiguration::token)
        .Field("channelId", &V::EchoTestConfiguration::channelId);
}

void PublishVoiceRooms(LuaState& lua) {
    Class<VoiceSystem>(lua, "Tarvik.VoiceSystem")
        .Constant("SampleRate", VoiceSystem::SampleRate)
        .Constant("Channel", VoiceSystem::Channel)
        .Property("LuaBehaviour", [](const VoiceSystem& v) { return v.GetLuaBehaviour(); })
        .Method("GetVersion", &VoiceSystem::GetVersion)
        .Method("GetLogPath", &VoiceSystem::GetLogPath);
    Enum<VoiceSystem::EErrorType>(lua, "Tarvik.VoiceSystem.EErrorType").Value("Default", VoiceSystem::EErrorType::Default);
    // Adds no member of its own: what this binding offers on an RtcVoiceSystem is what the
    // VoiceSystem base above publishes.
    Class<RtcVoiceSystem>(lua, "Tarvik.RtcVoiceSystem").Base<VoiceSystem>();

    using M = VoiceMgr;
    // Methods bound by pointer take their parameter types from the C++ signature, so a changed
    // signature in VoiceMgr changes what scripts must pass. An overloaded method cannot be named
    // by a bare pointer and needs a lambda, as StartAudioMixing shows.
    Class<M>(lua, "Tarvik.VoiceMgr")
        .Base<Engine::MonoBehaviour>()
        .Property("InitState", &M::InitState)
        .Method("GetVersion", &M::GetVersion)
        .Method("Init", &M::Init)
        .Method("GetInitStatus", &M::GetInitStatus)
        .Method("UnInit", &M::UnInit)
        .Method("UpdateChannelMediaOptions", &M::UpdateChannelMediaOptions)
        .Method("JoinChannel", &M::JoinChannel)
        .Method("LeaveChannel", &M::LeaveChannel)
        .Method("SetPlayVolume", &M::SetPlayVolume)
        .Method("SetUserPlayVolume", &M::SetUserPlayVolume)
        .Method("SetAINSMode", &M::SetAINSMode)
        .Method("SetRecordingSignalVolume", &M::SetRecordingSignalVolume)
        .Method("Pause", &M::Pause)
        .Method("Resume", &M::Resume)
        .Method("RenewToken", &M::RenewToken)
        .Method("StartEchoTest", &M::StartEchoTest)
        .Method("StopEchoTest", &M::StopEchoTest)
        .Method("SetEnableSpeakerphone", &M::SetEnableSpeakerphone)
        .Method("IsSpeakerphoneEnabled", &M::IsSpeakerphoneEnabled)
        .Method("GetHasMicrophone", &M::GetHasMicrophone)
        .Method("RequestMicrophone", &M::RequestMicrophone)
        .Method("EnableLocalAudio", &M::EnableLocalAudio)
        .Method("MuteLocalAudioStream", &M::MuteLocalAudioStream)
        .Method("MuteRemoteAudioStream", &M::MuteRemoteAudioStream)
        .Method("StartAudioMixing", [](M& m, const std::string& path, bool isLoop, int cycle, std::optional<int> start) {
            // A script may leave out the start position. The test is for presence, not for value:
            // a given 0 is passed on as the fourth argument, and only a missing one leads to the
            // three-argument call, where VoiceMgr decides.
            return start ? m.StartAudioMixing(path, isLoop, cycle, *start) : m.StartAudioMixing(path, isLoop, cycle);
        })
        .Method("StopAudioMixing", &M::StopAudioMixing)
        .Method("PauseAudioMixing", &M::PauseAudioMixing)
        .Method("ResumeAudioMixing", &M::ResumeAudioMixing)
        .Method("AdjustAudioMixingVolume", &M::AdjustAudioMixingVolume)
        .Method("GetAudioMixingDuration", &M::GetAudioMixingDuration)
        .Method("GetAudioMixingCurrentPosition", &M::GetAudioMixingCurrentPosition)
        .Method("SetAudioMixingPosition", &M::SetAudioMixingPosition)
        .Method("MuteAllRemoteAudioStreams", &M::MuteAllRemoteAudioStreams);
    PublishSingletonAccess<VoiceMgr>(lua, "VoiceMgr");
}

void PublishTranscriber(LuaState& lua) {
    using T = VoiceTranslateRealTime;
    // The three key constants are the names under which the transcriber keeps its credentials in
    // the protected store, so scripts and C++ share one spelling. They are C strings in the class
    // and are wrapped in std::string to be published as text values.
    Class<T>(lua, "Tarvik.VoiceTranslateRealTime")
        .Base<Engine::MonoBehaviour>()
        .Method("AttachLua", &T::AttachLua)
        .Method("Init", &T::Init)
        .Method("Stop", &T::Stop)
        .Method("SetToken", &T::SetToken)
        .Method("PushByte", &T::PushByte)
        .Constant("TokenKey", std::string(T::TokenKey))
        .Constant("AppKeyKey", std::string(T::AppKeyKey))
        .Constant("TokenExpireKey", std::string(T::TokenExpireKey));
    PublishSingletonAccess<VoiceTranslateRealTime>(lua, "VoiceTranslateRealTime");
}

void PublishVoiceMessages(LuaState& lua) {
    using C = ChatAudioMgr;
    Class<C>(lua, "Tarvik.ChatAudioMgr")
        .Base<Engine::MonoBehaviour>()
        .Property("InitState", &C::InitState)
        .Property("LocalPath", [](const C& c) { return c.LocalPath(); })
        .Method("Init", &C::Init)
        .Method("UnInit", &C::UnInit)
        .Method("GetMicState", &C::GetMicState)
        .Method("StartRecord", &C::StartRecord)
        .Method("StopRecord", &C::StopRecord)
        .Method("CancelRecord", &C::CancelRecord)
        .Method("GetMicVolume", &C::GetMicVolume)
        .Method("SetMicVolume", &C::SetMicVolume)
        .Method("GetAudioLength", &C::GetAudioLength)
        .Method("GetAudioSize", &C::GetAudioSize)
        .Method("PlayAudio", &C::PlayAudio)
        .Method("StopAudio", &C::StopAudio)
        .Method("UpLoad", &C::UpLoad)
        .Method("DownLoad", &C::DownLoad)
        .Method("SetRecordMaxLength", &C::SetRecordMaxLength)
        .Method("GetFilePath", &C::GetFilePath);
    Enum<ChatAudioMgr::EErrorType>(lua, "Tarvik.ChatAudioMgr.EErrorType").Value("Default", ChatAudioMgr::EErrorType::Default);
    PublishSingletonAccess<ChatAudioMgr>(lua, "ChatAudioMgr");
}

}  // namespace

// Everything goes into the state passed in, so a further Lua state needs its own call.
// RegisterVoiceTypes is not called from here; the type descriptors need that separate call.
void PublishVoiceSystem(LuaState& lua) {
    PublishEngineTypes(lua);
    PublishVoiceRooms(lua);
    PublishTranscriber(lua);
    PublishVoiceMessages(lua);
}

}  // namespace Tarvik
