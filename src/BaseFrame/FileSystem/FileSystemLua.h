#pragma once
// Script-facing parts of the content packages: types the engine must know, and the classes scripts reach.
#include "platform/lua/Lua.h"

namespace Tarvik {

// Registers the engine types of this library (the tracer component). Safe to call again.
void RegisterFileSystemTypes();
// Publishes the registry, the content package, its package object and the waitable operations.
void PublishFileSystem(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
