#pragma once
// The ball-drop game's components: registered for templates and published to scripts.
namespace Engine::Lua {
class LuaState;
}

namespace Tarvik {
void RegisterZururiTypes();
void PublishZururi(Engine::Lua::LuaState& lua);
}  // namespace Tarvik
