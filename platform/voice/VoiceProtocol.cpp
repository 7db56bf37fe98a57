/*
 * Turns the wire format into checked structs and back, with no state between calls. Text goes
 * through ParseServer, which picks a message kind by "type" and reads that kind's fields with
 * Read. Binary audio has two layouts: ClientAudio builds what ParseClientAudio reads, and
 * ServerAudio puts a uid before such a packet to give what ParseServerAudio reads. Malformed input
 * comes back as an empty optional, not an exception.
 */
#include "platform/voice/VoiceProtocol.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace Engine::Voice::Protocol {

using Json = nlohmann::json;

namespace {

// Returns false and leaves out unchanged when the key is absent or has the wrong JSON type.
// ParseServer relies on this: it ignores the result for optional fields, which then keep their
// ServerMessage defaults.
template <class T>
bool Read(const Json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end()) return false;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) return false;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) return false;
    } else if constexpr (std::is_same_v<T, double>) {
        if (!it->is_number()) return false;
    } else {
        if (!it->is_number_integer()) return false;
        // The range is checked in 64 bits before narrowing, so a uid of -1 or 4294967296 is
        // refused instead of wrapping.
        const auto v = it->get<long long>();
        if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
            v > static_cast<long long>(std::numeric_limits<T>::max()))
            return false;
    }
    out = it->get<T>();
    return true;
}

}  // namespace

std::optional<ServerMessage> ParseServer(const std::string& text) {
    // With exceptions turned off, bad JSON yields a discarded value, which is not an object and
    // fails the next test.
    const Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    std::string type;
    if (!Read(j, "type", type)) return std::nullopt;
    ServerMessage m;
    if (type == "joined") {
        m.kind = ServerKind::Joined;
        if (!Read(j, "uid", m.uid)) return std::nullopt;
        Read(j, "ttl", m.ttl);
        // A missing ttl stays 0 and passes, meaning no expiry. The negated form would also refuse
        // NaN.
        if (!(m.ttl >= 0 && m.ttl < 1e9)) return std::nullopt;
    } else if (type == "refused") {
        m.kind = ServerKind::Refused;
        Read(j, "reason", m.reason);
    } else if (type == "userJoined") {
        m.kind = ServerKind::UserJoined;
        if (!Read(j, "uid", m.uid)) return std::nullopt;
        Read(j, "muted", m.muted);
    } else if (type == "userOffline") {
        m.kind = ServerKind::UserOffline;
        if (!Read(j, "uid", m.uid)) return std::nullopt;
        Read(j, "reason", m.code);
    } else if (type == "userMuted") {
        m.kind = ServerKind::UserMuted;
        if (!Read(j, "uid", m.uid) || !Read(j, "muted", m.muted)) return std::nullopt;
    } else if (type == "roleChanged") {
        m.kind = ServerKind::RoleChanged;
        int role = 0;
        if (!Read(j, "role", role) || (role != 1 && role != 2)) return std::nullopt;
        m.role = static_cast<ClientRole>(role);
    } else if (type == "roleRefused") {
        m.kind = ServerKind::RoleRefused;
    } else if (type == "renewed") {
        m.kind = ServerKind::Renewed;
        Read(j, "ttl", m.ttl);
        if (!(m.ttl >= 0 && m.ttl < 1e9)) return std::nullopt;
    } else if (type == "error") {
        m.kind = ServerKind::Error;
        if (!Read(j, "code", m.code)) return std::nullopt;
        Read(j, "message", m.message);
    } else if (type == "pong") {
        m.kind = ServerKind::Pong;
    } else {
        return std::nullopt;
    }
    return m;
}

std::optional<AudioPacket> ParseServerAudio(const std::vector<std::uint8_t>& d) {
    // Six header bytes plus at least one payload byte, so 7 to 1506 bytes; the indexing below
    // depends on it.
    if (d.size() < 7 || d.size() > 6 + kMaxPacketBytes) return std::nullopt;
    AudioPacket p;
    p.uid = (std::uint32_t{d[0]} << 24) | (std::uint32_t{d[1]} << 16) | (std::uint32_t{d[2]} << 8) | d[3];
    p.seq = static_cast<std::uint16_t>((d[4] << 8) | d[5]);
    p.payload.assign(d.begin() + 6, d.end());
    return p;
}

std::vector<std::uint8_t> ServerAudio(std::uint32_t uid, const std::vector<std::uint8_t>& clientPacket) {
    std::vector<std::uint8_t> out(4 + clientPacket.size());
    // Shifts of 24, 16, 8 and 0 write the highest byte first: uid 258 becomes 0, 0, 1, 2. The
    // client packet's own seq then lands in bytes 4 and 5.
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<std::uint8_t>(uid >> (24 - 8 * i));
    std::copy(clientPacket.begin(), clientPacket.end(), out.begin() + 4);
    return out;
}

void ClientAudio(std::vector<std::uint8_t>& out, std::uint16_t seq, const std::uint8_t* payload, size_t n) {
    // Resizing first lets a caller reuse one buffer; payload must not point into out, since this
    // may reallocate it.
    out.resize(2 + n);
    out[0] = static_cast<std::uint8_t>(seq >> 8);
    out[1] = static_cast<std::uint8_t>(seq & 0xFF);
    std::copy(payload, payload + n, out.begin() + 2);
}

std::optional<AudioPacket> ParseClientAudio(const std::string& d) {
    if (d.size() < 3 || d.size() > 2 + kMaxPacketBytes) return std::nullopt;
    AudioPacket p;
    // char may be signed, so without the casts a byte such as 0xFF would sign-extend and spoil the
    // other half of seq.
    p.seq = static_cast<std::uint16_t>((static_cast<std::uint8_t>(d[0]) << 8) | static_cast<std::uint8_t>(d[1]));
    p.payload.assign(d.begin() + 2, d.end());
    return p;
}

}  // namespace Engine::Voice::Protocol
