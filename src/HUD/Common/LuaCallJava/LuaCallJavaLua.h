#pragma once
// Publishes the shell-to-script receivers and the static Java calls to scripts.
#include "platform/lua/Lua.h"

namespace Tarvik {

void PublishLuaCallJava(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
