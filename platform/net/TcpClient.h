#pragma once
// A TCP stream client over IPv4 on the I/O thread. Completions run on that thread; a client may be dropped at
// any time (pending operations are cancelled and their completions no longer called once the destructor returns).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/SocketError.h"

namespace Engine::Net {

class TcpClient {
public:
    using ConnectFn = std::function<void(SocketError)>;
    // bytes == 0 with Success: the peer closed its side.
    using ReceiveFn = std::function<void(SocketError, size_t bytes)>;

    TcpClient();
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Resolves host (IPv4 text or name) and tries every address in turn. Once connected (after onConnect), it
    // receives into the whole buffer, one receive at a time, calling onReceive after each, until the peer closes
    // or a receive fails. The client keeps the buffer alive while a receive runs.
    void Connect(const std::string& host, std::uint16_t port, std::shared_ptr<std::vector<std::uint8_t>> buffer,
                 ConnectFn onConnect, ReceiveFn onReceive);
    // Copies the bytes into the write queue (FIFO, one write in flight). False when not connected.
    bool Send(const std::uint8_t* data, size_t size);
    bool IsConnected() const;
    // Shuts the connection down both ways; errors are ignored.
    void Shutdown();

private:
    struct Impl;
    std::shared_ptr<Impl> mImpl;
};

}  // namespace Engine::Net
