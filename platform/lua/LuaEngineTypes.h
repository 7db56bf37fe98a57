#pragma once
// Publishes the core engine classes: Host.Engine.Object, GameObject, Component, Behaviour,
// MonoBehaviour, Transform, RectTransform (held weakly; extend them with Extend<T>).
namespace Engine::Lua {
class LuaState;
namespace detail {
void RegisterEngineTypes(LuaState& state);
}
}  // namespace Engine::Lua
