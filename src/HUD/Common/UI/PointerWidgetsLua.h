#pragma once
// Registers the pointer and small UI widgets for templates and publishes their script-facing members.
#include "platform/lua/Lua.h"

void RegisterPointerWidgetTypes();
void PublishPointerWidgets(Engine::Lua::LuaState& lua);
