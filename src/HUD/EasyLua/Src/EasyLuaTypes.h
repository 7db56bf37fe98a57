#pragma once
#include "platform/lua/Lua.h"

namespace EasyLua {

// Template descriptors of the script host's components and named values. Safe to call again.
void RegisterEasyLuaTypes();
// The script host's classes for scripts (Host.EasyLua.*).
void PublishEasyLua(Engine::Lua::LuaState& lua);

}  // namespace EasyLua
