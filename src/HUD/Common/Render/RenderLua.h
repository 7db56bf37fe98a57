#pragma once
// Registers the render effects (command-buffer shadows, property blocks, screen grab and blur) for templates and
// publishes their script-facing members.
#include "platform/lua/Lua.h"

namespace Tarvik {

void RegisterRenderEffectTypes();
void PublishRenderEffects(Engine::Lua::LuaState& lua);
// Materials, shaders, meshes and renderers for scripts (part of PublishRenderEffects).
void PublishRenderSurface(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
