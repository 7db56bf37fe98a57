#pragma once
// Publishes the socket clients to scripts under Host.Net.Socket.
namespace Engine::Lua {
class LuaState;
}

namespace Net::Socket {

void PublishSocketToLua(Engine::Lua::LuaState& lua);

}  // namespace Net::Socket
