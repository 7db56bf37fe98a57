#pragma once
// Registers the script lists and the callback handlers (templates author them) and publishes them to scripts.
#include "platform/lua/Lua.h"

void RegisterListsTypes();
void PublishLists(Engine::Lua::LuaState& lua);
