#pragma once
// Registers the alpha and darkening components for templates and publishes their script-facing members.
#include "platform/lua/Lua.h"

void RegisterEffectComponentTypes();
void PublishEffectComponents(Engine::Lua::LuaState& lua);
