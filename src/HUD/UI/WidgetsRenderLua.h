#pragma once
// Registers the banner sliders, the slide transition and the scratch card for templates and publishes their
// script-facing members.
#include "platform/lua/Lua.h"

void RegisterWidgetsRenderTypes();
void PublishWidgetsRender(Engine::Lua::LuaState& lua);
