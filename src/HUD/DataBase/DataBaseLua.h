#pragma once
// Publishes the local database to scripts under Host.Tarvik.Database.
namespace Engine::Lua {
class LuaState;
}

namespace Tarvik::Database {

void PublishDataBaseToLua(Engine::Lua::LuaState& lua);

}  // namespace Tarvik::Database
