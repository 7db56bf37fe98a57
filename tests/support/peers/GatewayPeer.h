#pragma once
// The speech gateway stand-in on 127.0.0.1 (port 0), ws or wss: checks the path "/ws/v1" and the token, demands a
// complete "StartTranscription" before any audio (else an error message and a close), acknowledges it with
// "TranscriptionStarted", and after every N audio frames sends a "SentenceEnd" with the next set result. Junk,
// drops and late answers on demand.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport::Peers {

class GatewayPeer {
public:
    struct Options {
        std::string token;    // the token the address must carry (decoded)
        std::string appKey;   // the key the start message must carry
        int framesPerSentence = 2;
        std::filesystem::path certFile, keyFile;  // both set: wss
    };

    explicit GatewayPeer(Options options);
    ~GatewayPeer();
    GatewayPeer(const GatewayPeer&) = delete;
    GatewayPeer& operator=(const GatewayPeer&) = delete;

    // "ws://127.0.0.1:port" or "wss://localhost:port" (no trailing slash: the gateway base).
    std::string Base(const std::string& host = "127.0.0.1") const;

    // Results of the next sentences, in order; nullopt sends a "SentenceEnd" without `result`. Empty: "好的".
    void SetResults(std::vector<std::optional<std::string>> results);
    // Delay of the "TranscriptionStarted" acknowledgement (real time).
    void SetAckDelay(std::chrono::milliseconds delay);
    // On the latest connection.
    void SendText(const std::string& text);
    void Close();
    void Drop();

    // Everything received, in order.
    struct Received {
        std::string data;
        bool text = false;
        int connection = 0;  // 1, 2, ... in order of opening
    };
    std::vector<Received> Messages() const;
    std::vector<std::string> Texts() const;
    size_t AudioFrames() const;
    size_t Connections() const;
    size_t Refused() const;      // handshakes refused (path or token)
    size_t Violations() const;   // audio before an acknowledged start, or an incomplete start
    std::string LastToken() const;  // decoded from the latest handshake
    bool WaitMessages(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitConnections(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitAudio(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    struct Impl;

private:
    std::shared_ptr<Impl> mImpl;
};

}  // namespace TestSupport::Peers
