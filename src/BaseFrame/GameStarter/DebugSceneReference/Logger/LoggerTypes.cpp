/*
 * Makes the logger components known to the engine's type system under their full names. The base
 * is registered before the two loggers that name it as their parent.
 */
#include "BaseFrame/GameStarter/DebugSceneReference/Logger/LoggerTypes.h"

#include <mutex>

#include "BaseFrame/GameStarter/DebugSceneReference/Logger/AsyncLogger.h"
#include "BaseFrame/GameStarter/DebugSceneReference/Logger/SyncLogger.h"
#include "platform/core/TypeInfo.h"

namespace Tarvik {

void RegisterLoggerTypes() {
    // The flag turns a repeated call into a no-op, so the names are not registered twice.
    static std::once_flag once;
    std::call_once(once, [] {
        CustomLogger::RegisterType();
        Engine::TypeInfo::Register<SyncLogger, CustomLogger>("Tarvik.SyncLogger");
        Engine::TypeInfo::Register<AsyncLogger, CustomLogger>("Tarvik.AsyncLogger");
    });
}

void CustomLogger::RegisterType() {
    Engine::TypeInfo::Register<CustomLogger, Engine::MonoBehaviour>("Tarvik.CustomLogger")
        .Field("mPreservSeconds", &CustomLogger::mPreservSeconds)
        .Method("SetOverDateSeconds", &CustomLogger::SetOverDateSeconds)
        .Method("GetLogLength", &CustomLogger::GetLogLength);
}

}  // namespace Tarvik
