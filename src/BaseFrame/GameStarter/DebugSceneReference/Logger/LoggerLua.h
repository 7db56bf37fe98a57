#pragma once
// Publishes the logger components to scripts (Host.Tarvik.SyncLogger, Host.Tarvik.AsyncLogger).

namespace Engine::Lua {
class LuaState;
}

namespace Tarvik {

void PublishLoggerToLua(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
