#pragma once
// Publishes the voice rooms, the transcriber and voice messages to scripts under Host.Tarvik.
namespace Engine::Lua {
class LuaState;
}

namespace Tarvik {

// Type descriptors (VoiceMgr, VoiceTranslateRealTime, ChatAudioMgr as components scripts can add). Safe to call again.
void RegisterVoiceTypes();
void PublishVoiceSystem(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
