#pragma once
// A TCP server on 127.0.0.1 (port 0) on its own threads, for tests and `hub serve --peers`: echo or scripted,
// with faults (drop, half-close, slow reader). Records every byte it receives.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport::Peers {

class TcpPeer {
public:
    enum class Mode {
        Echo,        // writes back what it reads
        Silent,      // reads and records only; the test writes with Write
        Drop,        // closes each connection as soon as it is accepted
        HalfClose,   // shuts its sending side down at once, keeps reading
        SlowReader,  // reads 4 KiB at a time with a pause between reads
    };

    explicit TcpPeer(Mode mode = Mode::Echo);
    ~TcpPeer();
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    std::uint16_t Port() const { return mPort; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(mPort); }

    // Every byte received so far, all connections in arrival order.
    std::string Received() const;
    bool WaitReceived(size_t bytes, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    size_t Connections() const;
    bool WaitConnections(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Connections whose client side has ended (end of stream or error).
    bool WaitEnded(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // On the latest connection (waiting for the first to be accepted).
    void Write(const std::string& bytes);
    void HalfClose();
    void Drop();

private:
    struct Conn;
    void AcceptLoop();
    void Serve(std::shared_ptr<Conn> conn);
    std::shared_ptr<Conn> Latest() const;

    Mode mMode;
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    std::uint16_t mPort = 0;
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::string mReceived;
    size_t mEnded = 0;
    std::vector<std::shared_ptr<Conn>> mConns;
    std::vector<std::thread> mThreads;
    std::thread mAcceptor;
    bool mStopping = false;
};

}  // namespace TestSupport::Peers
