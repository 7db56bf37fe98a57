#pragma once
// Publishes the slot-game helpers to scripts (Host.Tarvik.KolvoTools).
namespace Engine::Lua {
class LuaState;
}

namespace Tarvik {

void PublishKolvoTools(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
