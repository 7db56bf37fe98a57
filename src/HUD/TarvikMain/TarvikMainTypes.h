#pragma once
// Template types and script classes of the script-mirrored windows and labels (Host.Tarvik.Main.Lua).
#include "platform/lua/Lua.h"

namespace Tarvik::Main::Lua {

void RegisterTarvikMainTypes();
void PublishTarvikMain(Engine::Lua::LuaState& lua);

}  // namespace Tarvik::Main::Lua
