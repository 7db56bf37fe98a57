#pragma once
// Registrations of the boot: component descriptors for the boot-scene template, and the host classes
// scripts reach (boot stage and progress, the updater, the progress bar).
namespace Engine::Lua {
class LuaState;
}

namespace Tarvik {

void RegisterGameStarterTypes();
void PublishGameStarter(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
