#pragma once
// Publishes the presentation components (Bezier motion, animation events, skeleton helpers) to scripts.
#include "platform/lua/Lua.h"

void RegisterComponentsTypes();
void PublishComponents(Engine::Lua::LuaState& lua);
