#pragma once
// Registers the delay and text-animation helpers for templates and publishes them to scripts.
#include "platform/lua/Lua.h"

void RegisterDelayEffectTypes();
void PublishDelayEffects(Engine::Lua::LuaState& lua);
