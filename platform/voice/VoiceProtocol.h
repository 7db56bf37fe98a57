#pragma once
// The wire format between the voice engine and the voice room server (README.md): JSON text messages and
// binary Opus packets.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/voice/VoiceEngine.h"

namespace Engine::Voice::Protocol {

constexpr int kMaxFrameSamples = 1920;  // 120 ms at 16 kHz
constexpr size_t kMaxPacketBytes = 1500;

enum class ServerKind { Joined, Refused, UserJoined, UserOffline, UserMuted, RoleChanged, RoleRefused, Renewed, Error, Pong };

struct ServerMessage {
    ServerKind kind = ServerKind::Pong;
    std::uint32_t uid = 0;
    double ttl = 0;        // joined, renewed: seconds until the token expires (0: never)
    bool muted = false;    // userJoined, userMuted
    int code = 0;          // error: the code; userOffline: the reason
    std::string message;   // error
    std::string reason;    // refused: "token", "expired", "appId", "channel"
    ClientRole role = ClientRole::Audience;  // roleChanged
};

// Null for text that is not a known, well-formed server message.
std::optional<ServerMessage> ParseServer(const std::string& text);

struct AudioPacket {
    std::uint32_t uid = 0;  // server to client only
    std::uint16_t seq = 0;
    std::vector<std::uint8_t> payload;
};

// Server to client: uid (4 bytes, big-endian), seq (2 bytes), Opus payload.
std::optional<AudioPacket> ParseServerAudio(const std::vector<std::uint8_t>& data);
std::vector<std::uint8_t> ServerAudio(std::uint32_t uid, const std::vector<std::uint8_t>& clientPacket);
// Client to server: seq (2 bytes, big-endian), Opus payload.
void ClientAudio(std::vector<std::uint8_t>& out, std::uint16_t seq, const std::uint8_t* payload, size_t n);
std::optional<AudioPacket> ParseClientAudio(const std::string& data);

}  // namespace Engine::Voice::Protocol
