#pragma once
// What every state publishes: value types, engine classes, Engine.Coroutine, Engine.Task and the Host helpers
// (Host.IsNull, Host.StartCoroutine, Host.StartCoroutineOn, Host.StopCoroutine).
namespace Engine::Lua {
class LuaState;
namespace detail {
void RegisterBuiltins(LuaState& state);
}
}  // namespace Engine::Lua
