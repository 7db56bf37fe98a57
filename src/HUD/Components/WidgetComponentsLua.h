#pragma once
// Registers the material-animation and UI rendering widgets for templates and publishes them to scripts.
#include "platform/lua/Lua.h"

void RegisterWidgetComponentTypes();
void PublishWidgetComponents(Engine::Lua::LuaState& lua);
