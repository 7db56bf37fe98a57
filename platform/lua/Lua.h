#pragma once
// The Lua binding layer (see platform/lua/README.md).
#include "platform/lua/LuaError.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/LuaRef.h"
#include "platform/lua/LuaClass.h"
#include "platform/lua/LuaStack.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaList.h"
#include "platform/lua/LuaValueTypes.h"
#include "platform/lua/LuaCoroutines.h"
#include "platform/lua/LuaTask.h"
#include "platform/lua/LuaTypeInfo.h"

namespace Engine::Lua {

// True for nil and for a destroyed engine object (what Host.IsNull answers).
bool IsNull(lua_State* L, int idx);

}  // namespace Engine::Lua
