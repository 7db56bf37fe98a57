/*
 * Defines the storage of LuaSingleton::Inst, which LuaSingleton::Awake fills.
 */
#include "HUD/TarvikMain/LuaObject.h"

namespace Tarvik::Main::Lua {

Engine::Ref<LuaSingleton> LuaSingleton::Inst;

}  // namespace Tarvik::Main::Lua
