/*
 * Runs a TCP client whose I/O-thread completions become queued events, which Update replays to the
 * script callbacks. Create registers the client with the manager, Open starts a connection, and
 * each Update takes at most one event. The queue and the receive buffer are shared with the
 * completions, so both stay valid if the client object goes first. Close is final: an Update after
 * it discards the waiting events and the callbacks.
 */
#include "HUD/Common/Net/Socket/Tcp.h"

#include <arpa/inet.h>

#include <stdexcept>

#include "HUD/Common/Net/Socket/Manager.h"
#include "platform/core/Debug.h"
#include "platform/net/TcpClient.h"

namespace Net::Socket {

using Engine::Net::SocketError;

const std::regex Tcp::IPRegex(kIPPattern);

// Host "game" with port 80 gives "Unspecified/game:80"; a numeric address gets no prefix.
std::string Tcp::EndPoint::ToString() const {
    return (named ? "Unspecified/" : "") + address + ":" + std::to_string(port);
}

Tcp::Tcp(const std::string& ip, int port, const std::string& name)
    : _eventBuffer(std::make_shared<EventQueue>()),
      _recvBuffer(std::make_shared<std::vector<std::uint8_t>>(kRecvBufferSize)) {
    // Checked before an id is taken, so a refused port uses up no number. It also keeps the cast
    // to 16 bits below exact: 70000 would otherwise turn into 4464.
    if (port < 0 || port > 65535) throw std::invalid_argument("port out of range: " + std::to_string(port));
    _tcpId = _tcpIdCounter++;
    _socketName = name;
    // Digit groups that are no IPv4 address (999.1.1.1) are a host name like any other text.
    in_addr parsed{};
    const bool numeric = std::regex_match(ip, IPRegex) && inet_pton(AF_INET, ip.c_str(), &parsed) == 1;
    _endPoint = {!numeric, ip, static_cast<std::uint16_t>(port)};
}

std::shared_ptr<Tcp> Tcp::Create(const std::string& ip, int port, const std::string& name) {
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<Tcp> tcp(new Tcp(ip, port, name));
    Manager::InitAndGet()->AddSocket(tcp);
    tcp->Log("构造");
    return tcp;
}

Tcp::~Tcp() = default;

void Tcp::Log(const std::string& message) const {
    Engine::Debug::LogError("Tcp" + std::to_string(_tcpId) + "【" + _socketName + ":" + _endPoint.ToString() + "】: " + message);
}

bool Tcp::Open() {
    if (_depraved) return false;
    if (_socket) {
        _socket->Shutdown();
        _socket.reset();
    }
    // Events of this connection carry the new generation number, which tells them apart from late
    // completions of the socket just shut down.
    const std::uint64_t generation = _eventBuffer->NewGeneration();
    _socket = std::make_unique<Engine::Net::TcpClient>();
    // The completions capture these shared pointers and not this, because they may run after the
    // client is gone.
    auto queue = _eventBuffer;
    auto buffer = _recvBuffer;
    // Completions run on the I/O thread: they touch only the queue and the buffer.
    _socket->Connect(
        _endPoint.address, _endPoint.port, buffer,
        [queue, generation](SocketError error) {
            if (error == SocketError::Success) queue->Push(generation, {EEvent::OpenSuccess, {}});
            else queue->Push(generation, {EEvent::Error, error});
        },
        [queue, buffer, generation](SocketError error, size_t n) {
            // The n received bytes are copied out of the shared buffer, since a later receive
            // writes over it. Zero bytes without an error means the peer ended the stream.
            if (error != SocketError::Success) queue->Push(generation, {EEvent::Error, error});
            else if (n == 0) queue->Push(generation, {EEvent::RecvClose, {}});
            else queue->Push(generation, {EEvent::RecvData, std::vector<std::uint8_t>(buffer->begin(), buffer->begin() + n)});
        });
    return true;
}

bool Tcp::Send(const std::vector<std::uint8_t>& data) {
    // The client copies the bytes into its write queue; it refuses while not connected.
    if (!_socket || !_socket->Send(data.data(), data.size())) {
        Log("发送时未连接");
        return false;
    }
    return true;
}

void Tcp::Update() {
    // Events queued before Close are dropped here too, so no callback runs once the client is
    // closed.
    if (_depraved) {
        _eventBuffer->Clear();
        ClearCallbacks();
        return;
    }
    std::optional<EventData> e = _eventBuffer->TryPop();
    if (!e) return;
    switch (e->e) {
        case EEvent::OpenSuccess:
            Log("连上了");
            // The callback is copied before the call, so it survives a script that replaces or
            // clears onOpen from inside it. The other cases do the same.
            if (auto cb = onOpen) cb();
            break;
        case EEvent::RecvData:
            if (auto cb = onRecv) cb(std::get<std::vector<std::uint8_t>>(e->data), std::nullopt);
            break;
        case EEvent::RecvClose:
            Log("收到0字节");
            Close();
            break;
        // An error does not set _depraved, so the script may call Open again on the same client.
        case EEvent::Error: {
            const std::string name(Engine::Net::SocketErrorName(std::get<SocketError>(e->data)));
            Log("ErrorCode:" + name);
            if (auto cb = onError) cb(name);
            break;
        }
        default:
            Log("未知的EventType!");
            break;
    }
}

bool Tcp::IsAvailable() { return !_depraved && _socket && _socket->IsConnected(); }

// With a socket, this only starts the shutdown and leaves the queue and callbacks to a later
// Update; without one, there is nothing to wait for and both are cleared at once.
void Tcp::Close() {
    _depraved = true;
    Log("尝试Close");
    if (!_socket) {
        _eventBuffer->Clear();
        ClearCallbacks();
        return;
    }
    _socket->Shutdown();
}

}  // namespace Net::Socket
