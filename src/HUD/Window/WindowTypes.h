#pragma once
#include "platform/lua/Lua.h"

namespace Tarvik {

// Template descriptors of the window components (with those of the layers they use). Safe to call again.
void RegisterWindowTypes();
// The window system for scripts: Host.WindowManager, Host.Tarvik.BaseWindow, the sorters and enums.
void PublishWindow(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
