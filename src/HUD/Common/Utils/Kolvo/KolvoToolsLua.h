#pragma once
// Publishes the slot-game helpers to scripts (Host.Tarvik.KolvoTools, the pools, the click components) and
// registers the components for templates.
namespace Engine::Lua {
class LuaState;
}

namespace Tarvik {

void RegisterKolvoTypes();
void PublishKolvoTools(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
