#pragma once
// Publishes the LZ4 block packer, the sorted integer set and the text and collection helpers to scripts.
#include "platform/lua/Lua.h"

namespace Tarvik {

void PublishScriptUtils(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
