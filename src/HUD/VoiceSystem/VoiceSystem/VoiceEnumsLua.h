#pragma once
// The engine's enumerations in scripts: each member is one object that prints (and concatenates) as its name and
// compares equal only to itself; where a member is expected, its number is accepted too. Include before any use of
// these enumerations with the script host.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "HUD/VoiceSystem/VoiceSystem/VoiceEnums.h"
#include "platform/lua/Lua.h"

namespace Tarvik::VoiceEnumLua {

// Registry key of an enumeration's members (its address).
template <class E> inline const char kMembers = 0;

// Makes the member objects of one enumeration (value -> object and object -> value in the registry under `key`)
// and publishes them at Host.<path>.
void Publish(Engine::Lua::LuaState& lua, const void* key, const std::string& path,
             const std::vector<std::pair<std::string, int>>& members);
// Pushes the member object of `value`; false (nothing pushed) when it names none or none are published.
bool PushMember(lua_State* L, const void* key, int value);
// The value of the member object at `idx`, of the enumeration under `key`; any enumeration when `key` is null.
std::optional<int> MemberValue(lua_State* L, const void* key, int idx);

template <class E>
void Publish(Engine::Lua::LuaState& lua, const std::string& path) {
    std::vector<std::pair<std::string, int>> members;
    for (const auto& m : EnumMembers<E>::list) members.emplace_back(m.name, static_cast<int>(m.value));
    Publish(lua, &kMembers<E>, path, members);
}

template <class E>
struct NamedStack {
    using U = std::underlying_type_t<E>;
    static void Push(lua_State* L, E v) {
        if (!PushMember(L, &kMembers<E>, static_cast<int>(v))) Engine::Lua::Stack<U>::Push(L, static_cast<U>(v));
    }
    static E Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) return static_cast<E>(Engine::Lua::Stack<U>::Get(L, idx));
        if (auto v = MemberValue(L, &kMembers<E>, idx)) return static_cast<E>(*v);
        Engine::Lua::detail::TypeError(L, idx, "a member of its enumeration");
    }
    static int Match(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TTABLE) return MemberValue(L, &kMembers<E>, idx) ? 2 : 0;
        return Engine::Lua::Stack<U>::Match(L, idx);
    }
};

// A member of any of these enumerations, or a number.
struct AnyMember {
    int value = 0;
};

}  // namespace Tarvik::VoiceEnumLua

namespace Engine::Lua {

#define TARVIK_VOICE_NAMED_ENUM(E) \
    template <> struct Stack<Engine::Voice::E> : Tarvik::VoiceEnumLua::NamedStack<Engine::Voice::E> {};
TARVIK_VOICE_NAMED_ENUM(ErrorCode)
TARVIK_VOICE_NAMED_ENUM(ChannelProfile)
TARVIK_VOICE_NAMED_ENUM(AudioScenario)
TARVIK_VOICE_NAMED_ENUM(ClientRole)
TARVIK_VOICE_NAMED_ENUM(UserOfflineReason)
TARVIK_VOICE_NAMED_ENUM(ConnectionState)
TARVIK_VOICE_NAMED_ENUM(ConnectionChangedReason)
TARVIK_VOICE_NAMED_ENUM(RoleChangeFailedReason)
TARVIK_VOICE_NAMED_ENUM(AudioMixingState)
TARVIK_VOICE_NAMED_ENUM(AudioMixingReason)
TARVIK_VOICE_NAMED_ENUM(PublishState)
TARVIK_VOICE_NAMED_ENUM(SubscribeState)
TARVIK_VOICE_NAMED_ENUM(LocalAudioState)
TARVIK_VOICE_NAMED_ENUM(LocalAudioReason)
TARVIK_VOICE_NAMED_ENUM(RemoteAudioState)
TARVIK_VOICE_NAMED_ENUM(RemoteAudioReason)
#undef TARVIK_VOICE_NAMED_ENUM

template <>
struct Stack<Tarvik::VoiceEnumLua::AnyMember> {
    static void Push(lua_State* L, Tarvik::VoiceEnumLua::AnyMember v) { lua_pushinteger(L, v.value); }
    static Tarvik::VoiceEnumLua::AnyMember Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) return {Stack<int>::Get(L, idx)};
        if (auto v = Tarvik::VoiceEnumLua::MemberValue(L, nullptr, idx)) return {*v};
        detail::TypeError(L, idx, "an enumeration member");
    }
    static int Match(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TTABLE) return Tarvik::VoiceEnumLua::MemberValue(L, nullptr, idx) ? 2 : 0;
        return Stack<int>::Match(L, idx);
    }
};

}  // namespace Engine::Lua
