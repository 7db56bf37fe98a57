#pragma once
// Registers the UI graphic modifiers for templates and publishes their script-facing members.
#include "platform/lua/Lua.h"

void RegisterUIExtensionTypes();
void PublishUIExtension(Engine::Lua::LuaState& lua);
