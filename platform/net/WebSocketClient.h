#pragma once
// A WebSocket client (ws and wss) on the I/O thread. Its events (open, message, error, close) are raised on the
// main thread by its own per-frame pump, in order; the close event comes exactly once, as the last event.
// Sends work from any thread: FIFO, one write in flight, dropped unless the connection is open. wss verifies
// the certificate chain (system store plus HttpClient::CaFile()) and the host name, with SNI.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class World;
}

namespace Engine::Net {

class WebSocketClient {
public:
    enum class State : int { Connecting, Open, Closing, Closed };
    // A message larger than this ends the connection with an error.
    static constexpr size_t kMaxMessageBytes = 16 * 1024 * 1024;

    std::function<void()> OnOpen;
    std::function<void(const std::vector<std::uint8_t>& data, bool text)> OnMessage;
    std::function<void(const std::string& message)> OnError;
    std::function<void()> OnClose;

    // Needs a live world (the pump runs in its Update step). Nothing connects before Connect.
    explicit WebSocketClient(std::string url);
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    const std::string& Url() const { return mUrl; }
    void Connect();
    // Any thread.
    void Send(std::vector<std::uint8_t> data);
    void SendText(std::string text);
    // Sends what is queued, then the close handshake; before the connection is open it is abandoned.
    void Close();
    State GetState() const;

    // Delivers the queued events now (the world's Update step does this every frame).
    void Pump();

    struct Session;

private:
    std::string mUrl;
    std::shared_ptr<Session> mSession;
    std::shared_ptr<bool> mAlive;
    World* mWorld = nullptr;
    unsigned long long mWorldSerial = 0;
    int mHook = 0;
};

}  // namespace Engine::Net
