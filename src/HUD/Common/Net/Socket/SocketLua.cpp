/*
 * Binds the socket event types, the client base class, the TCP and WebSocket clients and their
 * manager to one script state. Both clients name ISocket as their base, so the four callbacks and
 * the shared methods are bound once, there. Script constructors go through each class's Create,
 * which also hands the new client to the manager.
 */
#include "HUD/Common/Net/Socket/SocketLua.h"

#include "HUD/Common/Net/Socket/Manager.h"
#include "HUD/Common/Net/Socket/Tcp.h"
#include "HUD/Common/Net/Socket/WebSocket.h"
#include "platform/lua/Lua.h"

namespace Net::Socket {

using namespace Engine::Lua;

void PublishSocketToLua(LuaState& lua) {
    Enum<EEvent>(lua, "Net.Socket.EEvent")
        .Value("OpenSuccess", EEvent::OpenSuccess)
        .Value("RecvData", EEvent::RecvData)
        .Value("RecvClose", EEvent::RecvClose)
        .Value("Close", EEvent::Close)
        .Value("Error", EEvent::Error);
    // data: the received bytes, the error's name, or nil.
    Class<EventData>(lua, "Net.Socket.EventData")
        .Field("e", &EventData::e)
        .Property("data", [](const EventData& d) -> std::optional<std::string> {
            // Built from the iterator range, so zero bytes inside the received data are kept.
            if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&d.data))
                return std::string(bytes->begin(), bytes->end());
            if (const auto* error = std::get_if<Engine::Net::SocketError>(&d.data))
                return std::string(Engine::Net::SocketErrorName(*error));
            // Reached by events without a payload, such as OpenSuccess and RecvClose.
            return std::nullopt;
        });

    Class<ISocket>(lua, "Net.Socket.ISocket")
        .Field("onClose", &ISocket::onClose)
        .Field("onError", &ISocket::onError)
        .Field("onOpen", &ISocket::onOpen)
        .Field("onRecv", &ISocket::onRecv)
        .Method("Open", &ISocket::Open)
        .Method("Send", &ISocket::Send)
        .Method("Update", &ISocket::Update)
        .Method("IsDepraved", &ISocket::IsDepraved)
        .Method("IsAvailable", &ISocket::IsAvailable)
        .Method("Close", &ISocket::Close);

    // A port outside 0..65535 makes the script constructor throw before the client is registered.
    Class<Tcp>(lua, "Net.Socket.Tcp")
        .Base<ISocket>()
        .Ctor([](const std::string& ip, int port, const std::string& name) { return Tcp::Create(ip, port, name); })
        .Method("GetTcpId", &Tcp::GetTcpId)
        .StaticField("_tcpIdCounter", &Tcp::_tcpIdCounter)
        .Constant("IPRegex", std::string(Tcp::kIPPattern));

    // Constructing only stores the address and the name; the script still has to call Open to
    // connect.
    Class<WebSocket>(lua, "Net.Socket.WebSocket")
        .Base<ISocket>()
        .Ctor([](const std::string& addr, const std::string& name) { return WebSocket::Create(addr, name); })
        .Method("GetTcpId", &WebSocket::GetTcpId)
        .Method("SendText", &WebSocket::SendText)
        .Method("SendInitProxyData", &WebSocket::SendInitProxyData)
        .StaticField("_tcpIdCounter", &WebSocket::_tcpIdCounter);

    // No constructor is bound: scripts get the one instance through InitAndGet.
    Class<Manager>(lua, "Net.Socket.Manager")
        .Base<Engine::MonoBehaviour>()
        .Static("InitAndGet", &Manager::InitAndGet)
        .Method("AddSocket", &Manager::AddSocket);
}

}  // namespace Net::Socket
