#pragma once
// Publishes tweens, clips and the legacy Animation to scripts.
#include "platform/lua/Lua.h"

namespace Engine {

void PublishAnim(Lua::LuaState& lua);

}  // namespace Engine
