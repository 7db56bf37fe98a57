/*
 * Binds the three logger components to script classes. The base is bound first with the calls
 * scripts use; the two concrete loggers add only their base link, so their overrides of
 * GetLogLength and ReadLog are reached through the base's virtual functions.
 */
#include "BaseFrame/GameStarter/DebugSceneReference/Logger/LoggerLua.h"

#include "BaseFrame/GameStarter/DebugSceneReference/Logger/AsyncLogger.h"
#include "BaseFrame/GameStarter/DebugSceneReference/Logger/SyncLogger.h"
#include "platform/lua/Lua.h"

namespace Tarvik {

void PublishLoggerToLua(Engine::Lua::LuaState& lua) {
    using Engine::Lua::Class;
    Class<CustomLogger>(lua, "Tarvik.CustomLogger")
        .Base<Engine::MonoBehaviour>()
        .Method("SetOverDateSeconds", &CustomLogger::SetOverDateSeconds)
        .Method("GetLogFilePath", &CustomLogger::GetLogFilePath)
        .Method("GetLogLength", &CustomLogger::GetLogLength)
        .Method("ReadLog", &CustomLogger::ReadLog);
    Class<SyncLogger>(lua, "Tarvik.SyncLogger").Base<CustomLogger>();
    Class<AsyncLogger>(lua, "Tarvik.AsyncLogger").Base<CustomLogger>();
}

}  // namespace Tarvik
