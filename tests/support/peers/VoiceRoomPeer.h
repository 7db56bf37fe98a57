#pragma once
// The voice room server on 127.0.0.1 (port 0): channels, users, roles, tokens with expiries and audio forwarding
// in the protocol of platform/voice/README.md. Test API: remote users that speak a tone or a WAV, mute and
// leave; refused role changes; injected errors; a network drop; bytes received per user.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/voice/VoiceEngine.h"

namespace TestSupport::Peers {

class VoiceRoomPeer {
public:
    struct Options {
        std::string appId;                      // empty: any non-empty id
        std::map<std::string, double> tokens;   // accepted tokens and their time to live in seconds (0: none)
    };

    explicit VoiceRoomPeer(Options options);
    ~VoiceRoomPeer();
    VoiceRoomPeer(const VoiceRoomPeer&) = delete;
    VoiceRoomPeer& operator=(const VoiceRoomPeer&) = delete;

    std::string Url() const;  // ws://127.0.0.1:port/

    void AddToken(const std::string& token, double ttlSeconds);
    // A user the server plays (present for those who join later too).
    void AddRemoteUser(const std::string& channel, std::uint32_t uid);
    void RemoveRemoteUser(const std::string& channel, std::uint32_t uid, int reason = 0);
    void MuteRemoteUser(const std::string& channel, std::uint32_t uid, bool muted);
    // `frames` 20 ms packets of the source at once; `skip` leaves that packet index out (-1: none).
    void Speak(const std::string& channel, std::uint32_t uid, const Engine::Voice::MicSource& source, int frames,
               int skip = -1);
    // A remote user speaking in real time until StopSpeaking (the demo).
    void StartSpeaking(const std::string& channel, std::uint32_t uid, const Engine::Voice::MicSource& source);
    void StopSpeaking();
    void SetRefuseRoleChanges(bool refuse);
    void InjectError(const std::string& channel, int code, const std::string& message);
    // Drops every connection and refuses new ones until Restore (or for `seconds` of real time).
    void DropNetwork();
    void DropNetworkFor(double seconds);
    void RestoreNetwork();

    // The users in a channel that came over the network.
    std::vector<std::uint32_t> Members(const std::string& channel) const;
    bool WaitMembers(const std::string& channel, size_t n,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Audio bytes and packets received from a user.
    long long BytesFrom(std::uint32_t uid) const;
    long long PacketsFrom(std::uint32_t uid) const;
    bool WaitPackets(std::uint32_t uid, long long n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Text messages received, in order.
    std::vector<std::string> Texts() const;

    struct Impl;

private:
    std::shared_ptr<Impl> mImpl;
};

}  // namespace TestSupport::Peers
