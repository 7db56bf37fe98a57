#pragma once
#include "platform/lua/Lua.h"

namespace Tarvik {

// Template descriptors of LuaBehaviour and LuaUpdateBehaviour (with the script host's). Safe to call again.
void RegisterLuaBehaviourTypes();
// Host.Tarvik.LuaBehaviour and Host.Tarvik.LuaUpdateBehaviour for scripts.
void PublishLuaBehaviour(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
