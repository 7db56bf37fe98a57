#pragma once
// A script WebSocket client over the platform client, whose events arrive on the main thread by its own pump
// (not by the manager). Send, SendText, SendInitProxyData and IsAvailable may be called from any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HUD/Common/Net/Socket/ISocket.h"

namespace Engine::Net {
class WebSocketClient;
}

namespace Net::Socket {

class WebSocket : public ISocket, public std::enable_shared_from_this<WebSocket> {
public:
    // The next id of a WebSocket client (separate from the TCP counter).
    static inline std::uint32_t _tcpIdCounter = 0;

    // Makes the client and registers it with the manager (not connected).
    static std::shared_ptr<WebSocket> Create(const std::string& addr, const std::string& name);
    ~WebSocket() override;

    std::uint32_t GetTcpId() const { return _tcpId; }

    // False once closed; a second Open closes the previous connection first.
    bool Open() override;
    bool Send(const std::vector<std::uint8_t>& data) override;
    bool SendText(const std::string& data);
    // The first text a proxy expects: "ip:port". Dropped unless the connection is open.
    void SendInitProxyData(const std::string& ip, std::uint16_t port);
    void Update() override {}
    bool IsDepraved() override { return _depraved; }
    bool IsAvailable() override;
    void Close() override;
    // The callbacks stay for the close event, which still comes (and then clears them).
    void Dropped() override {}

    // The (bytes, text) a message gives the script: text is the bytes as UTF-8, U+FFFD for invalid sequences.
    static std::optional<std::string> MessageText(const std::vector<std::uint8_t>& data);

private:
    WebSocket(const std::string& addr, const std::string& name);
    void Log(const std::string& message) const;
    void Subscribe(Engine::Net::WebSocketClient& client);
    void OnMessage(const std::vector<std::uint8_t>& data);
    void OnClosed();

    std::uint32_t _tcpId = 0;
    std::string _socketName;
    std::string _addr;
    // Read on other threads: an atomic snapshot.
    std::atomic<std::shared_ptr<Engine::Net::WebSocketClient>> _socket;
    std::atomic<bool> _depraved{false};
};

}  // namespace Net::Socket
