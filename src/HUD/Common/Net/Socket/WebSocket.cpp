#include "HUD/Common/Net/Socket/WebSocket.h"

#include "HUD/Common/Net/Socket/Manager.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/net/WebSocketClient.h"

namespace Net::Socket {

using Engine::Net::WebSocketClient;

namespace {

// A thread sending through a snapshot may hold the last reference: the client still goes on the main thread
// (it is part of the frame).
struct DeleteOnMainThread {
    Engine::World* world;
    void operator()(WebSocketClient* client) const {
        if (!world || Engine::Debug::IsMainThread()) {
            delete client;
            return;
        }
        // Released after the queued call runs, or with the queue if the world ends first.
        std::shared_ptr<WebSocketClient> owner(client);
        world->Post([owner] {});
    }
};

}  // namespace

WebSocket::WebSocket(const std::string& addr, const std::string& name)
    : _tcpId(_tcpIdCounter++), _socketName(name), _addr(addr) {}

std::shared_ptr<WebSocket> WebSocket::Create(const std::string& addr, const std::string& name) {
    std::shared_ptr<WebSocket> ws(new WebSocket(addr, name));
    Manager::InitAndGet()->AddSocket(ws);
    ws->Log("构造");
    return ws;
}

WebSocket::~WebSocket() = default;

void WebSocket::Log(const std::string& message) const {
    Engine::Debug::LogError("Tcp" + std::to_string(_tcpId) + "【" + _socketName + "】: " + message);
}

void WebSocket::Subscribe(WebSocketClient& client) {
    // Events run on the main thread; the weak reference keeps a client that is being released out of reach.
    std::weak_ptr<WebSocket> weak = weak_from_this();
    client.OnOpen = [weak] {
        if (auto self = weak.lock()) {
            self->Log("连上了");
            if (auto cb = self->onOpen) cb();
        }
    };
    client.OnMessage = [weak](const std::vector<std::uint8_t>& data, bool) {
        if (auto self = weak.lock()) self->OnMessage(data);
    };
    client.OnError = [weak](const std::string& message) {
        if (auto self = weak.lock()) {
            self->Log("WebSocket Error Msg:" + message);
            if (auto cb = self->onError) cb(message);
        }
    };
    client.OnClose = [weak] {
        if (auto self = weak.lock()) self->OnClosed();
    };
}

void WebSocket::OnMessage(const std::vector<std::uint8_t>& data) {
    if (data.empty()) {
        Log("收到0字节");
        Close();
        return;
    }
    if (auto cb = onRecv) cb(data, MessageText(data));
}

void WebSocket::OnClosed() {
    // Held until this returns: the platform client is running this handler.
    std::shared_ptr<WebSocketClient> client = _socket.exchange(nullptr);
    Log("Closed");
    try {
        if (auto cb = onClose) cb();
    } catch (...) {
        ClearCallbacks();
        throw;
    }
    ClearCallbacks();
}

bool WebSocket::Open() {
    if (_depraved) return false;
    if (auto old = _socket.exchange(nullptr)) {
        // Unsubscribed first: the old connection's close reaches no callback.
        old->OnOpen = nullptr;
        old->OnMessage = nullptr;
        old->OnError = nullptr;
        old->OnClose = nullptr;
        old->Close();
    }
    std::shared_ptr<WebSocketClient> client(new WebSocketClient(_addr), DeleteOnMainThread{Engine::World::Current()});
    Subscribe(*client);
    _socket.store(client);
    client->Connect();
    return true;
}

bool WebSocket::Send(const std::vector<std::uint8_t>& data) {
    auto client = _socket.load();
    if (!client || client->GetState() != WebSocketClient::State::Open) {
        Log("发送时未连接");
        return false;
    }
    client->Send(data);
    return true;
}

bool WebSocket::SendText(const std::string& data) {
    auto client = _socket.load();
    if (!client || client->GetState() != WebSocketClient::State::Open) {
        Log("发送时未连接");
        return false;
    }
    client->SendText(data);
    return true;
}

void WebSocket::SendInitProxyData(const std::string& ip, std::uint16_t port) {
    if (auto client = _socket.load()) client->SendText(ip + ":" + std::to_string(port));
}

bool WebSocket::IsAvailable() {
    if (_depraved) return false;
    auto client = _socket.load();
    return client && client->GetState() == WebSocketClient::State::Open;
}

void WebSocket::Close() {
    _depraved = true;
    Log("尝试Close");
    if (auto client = _socket.load()) client->Close();
    else ClearCallbacks();
}

}  // namespace Net::Socket
