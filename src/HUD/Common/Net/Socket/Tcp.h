#pragma once
// A script TCP client: connects on Open, receives on the I/O thread into one 64 KiB buffer and hands at most one
// queued event per frame to the script in Update. No framing, reconnect or time-out.
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "HUD/Common/Net/Socket/EventQueue.h"
#include "HUD/Common/Net/Socket/ISocket.h"

namespace Engine::Net {
class TcpClient;
}

namespace Net::Socket {

class Tcp : public ISocket {
public:
    static constexpr size_t kRecvBufferSize = 65536;
    static constexpr const char* kIPPattern = R"(^\d+\.\d+\.\d+\.\d+$)";

    struct EndPoint {
        bool named = false;   // a host name resolved when connecting
        std::string address;  // dotted IPv4 text or the host name
        std::uint16_t port = 0;
        std::string ToString() const;
    };

    // The next id of a TCP client.
    static inline std::uint32_t _tcpIdCounter = 0;
    static const std::regex IPRegex;

    // Makes the client and registers it with the manager (not connected). A port outside 0..65535 throws
    // std::invalid_argument.
    static std::shared_ptr<Tcp> Create(const std::string& ip, int port, const std::string& name);
    ~Tcp() override;

    std::uint32_t GetTcpId() const { return _tcpId; }
    const EndPoint& GetEndPoint() const { return _endPoint; }

    // False once closed; a second Open closes the previous connection first.
    bool Open() override;
    bool Send(const std::vector<std::uint8_t>& data) override;
    void Update() override;
    bool IsDepraved() override { return _depraved; }
    bool IsAvailable() override;
    void Close() override;

private:
    Tcp(const std::string& ip, int port, const std::string& name);
    void Log(const std::string& message) const;

    std::uint32_t _tcpId = 0;
    std::string _socketName;
    EndPoint _endPoint;
    std::shared_ptr<EventQueue> _eventBuffer;
    std::shared_ptr<std::vector<std::uint8_t>> _recvBuffer;
    std::unique_ptr<Engine::Net::TcpClient> _socket;
    bool _depraved = false;
};

}  // namespace Net::Socket
