#pragma once
// Publishes the script-facing parts of BaseFrame/Common: build settings and their enumerations, the
// platform bridge with its events, the page bridge, the singleton accessors, small helpers.
#include "platform/lua/Lua.h"

namespace Tarvik {

void PublishBaseFrameCommon(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
