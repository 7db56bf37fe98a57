#pragma once
// A WebSocket server (ws, or wss with a given certificate) on 127.0.0.1 (port 0) on its own thread, for tests
// and `hub serve --peers`: echo or scripted, with faults (close frame, drop, garbage and oversized frames, slow
// reading). Records what it receives.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport::Peers {

class WebSocketPeer {
public:
    struct Message;
    // One connection, for scripted peers: sends go out in order on the peer thread; safe from any thread.
    class Connection {
    public:
        virtual ~Connection() = default;
        virtual void Send(std::string data, bool text) = 0;
        virtual void Close() = 0;
        virtual void Drop() = 0;
        virtual const std::string& Target() const = 0;
    };
    struct Options {
        bool echo = true;          // sends every message back, text as text, binary as binary
        bool slowReader = false;   // pauses 1 ms before each read
        std::filesystem::path certFile, keyFile;  // both set: wss
        // Scripted peers (peer thread): a false accept refuses the handshake with 403.
        std::function<bool(const std::string& target)> accept;
        std::function<void(const std::shared_ptr<Connection>&)> onConnect;
        std::function<void(const std::shared_ptr<Connection>&, const Message&)> onMessage;
        std::function<void(const std::shared_ptr<Connection>&)> onEnd;
    };
    struct Message {
        std::string data;
        bool text = false;
    };

    WebSocketPeer();
    explicit WebSocketPeer(Options options);
    ~WebSocketPeer();
    WebSocketPeer(const WebSocketPeer&) = delete;
    WebSocketPeer& operator=(const WebSocketPeer&) = delete;

    std::uint16_t Port() const;
    // "ws://host:port/" or "wss://host:port/".
    std::string Url(const std::string& host = "127.0.0.1") const;

    std::vector<Message> Received() const;
    bool WaitMessages(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    size_t Connections() const;
    bool WaitConnections(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Connections that have ended, and how many of them the client ended with a close frame.
    size_t Ended() const;
    size_t ClosedByClient() const;
    bool WaitEnded(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // The request target of the latest handshake ("/path?query").
    std::string LastTarget() const;

    // On the latest connection, in order.
    void Send(std::string data, bool text);
    void SendClose();
    void Drop();
    // Bytes written under the WebSocket layer (garbage frames).
    void SendRaw(std::string bytes);

    // Frames for SendRaw (unmasked, as a server sends).
    static std::string Frame(std::uint8_t firstByte, const std::string& payload);
    static std::string BadOpcodeFrame();     // opcode 0x3 (reserved)
    static std::string BadLengthFrame();     // a 64-bit length with the top bit set
    static std::string InvalidUtf8TextFrame();
    static std::string OversizedFrame(size_t payload);  // one binary frame of that many bytes

    struct Impl;

private:
    std::shared_ptr<Impl> mImpl;
};

}  // namespace TestSupport::Peers
