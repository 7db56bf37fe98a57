#pragma once
// Publishes HTTP requests, the MIME table, uploads and their platform objects to scripts.
namespace Engine::Lua {
class LuaState;
}

// Type descriptors (HttpRequest as a component scripts can add). Safe to call again.
void RegisterNetTypes();
void PublishNet(Engine::Lua::LuaState& lua);
