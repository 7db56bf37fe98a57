#pragma once
// Registers the log console's components (templates author them) and publishes them to scripts.
#include "platform/lua/Lua.h"

void RegisterConsoleTypes();
void PublishConsole(Engine::Lua::LuaState& lua);
