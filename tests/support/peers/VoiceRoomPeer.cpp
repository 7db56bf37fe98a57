/*
 * Plays a voice room over a WebSocketPeer: text messages carry JSON commands, binary ones audio.
 * The server's thread calls in through the callbacks set in the constructor, while the test's
 * calls, the speaker thread and the restorer thread come from outside; all meet at one mutex in
 * Impl. Users that joined over the network and users played by the server sit side by side in a
 * channel, and the audio of both leaves through Forward. The Wait calls sleep on a condition
 * variable that joins, leaves and received audio signal.
 */
#include "support/peers/VoiceRoomPeer.h"

#include <opus/opus.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "platform/voice/MicSignal.h"
#include "platform/voice/VoiceProtocol.h"
#include "support/peers/WebSocketPeer.h"

namespace TestSupport::Peers {

using Json = nlohmann::json;
using Conn = std::shared_ptr<WebSocketPeer::Connection>;
namespace P = Engine::Voice::Protocol;

namespace {

// One user that joined over the network. The weak pointer does not keep the connection alive, so
// it is locked before each send and a connection that is gone is passed over.
struct Member {
    std::weak_ptr<WebSocketPeer::Connection> conn;
    std::uint32_t uid = 0;
    int role = 2;
    bool muted = false;
    bool muteAll = false;
    // Users whose audio Forward holds back from this member; muteAll holds back everyone's.
    std::set<std::uint32_t> unsubscribed;
};

// A user played by the server. It owns its encoder and is held by unique_ptr, so it is not copied
// and the encoder is destroyed once. The sequence number runs on from one Speak call to the next.
struct Speaker {
    OpusEncoder* encoder = nullptr;
    std::uint16_t seq = 0;
    bool muted = false;
    ~Speaker() {
        if (encoder) opus_encoder_destroy(encoder);
    }
};

struct Channel {
    // The connection's address serves only as an identity here and is not dereferenced.
    std::map<const WebSocketPeer::Connection*, Member> members;
    std::map<std::uint32_t, std::unique_ptr<Speaker>> remotes;
};

}  // namespace

// The mutex is not recursive. Broadcast, Leave, OnText, Join, OnAudio and Forward expect the
// caller to hold it; SpeakFrames takes it itself and must be called without it.
struct VoiceRoomPeer::Impl {
    Options options;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::map<std::string, Channel> channels;
    // A connection is in one channel at most: Join leaves the old one before it enters the new.
    std::map<const WebSocketPeer::Connection*, std::string> channelOf;
    std::map<std::uint32_t, long long> bytes, packets;
    std::vector<std::string> texts;
    std::vector<std::weak_ptr<WebSocketPeer::Connection>> all;
    bool refuseRoles = false;
    bool down = false;
    std::uint32_t nextUid = 1000;
    std::unique_ptr<WebSocketPeer> server;
    std::thread speaker, restorer;
    // Atomic because the speaker thread's loop reads it without the mutex.
    std::atomic<bool> speaking{false};

    static void SendJson(const Conn& c, const Json& j) { c->Send(j.dump(), true); }

    // Sends to the network members of a channel but `except`; nullptr matches no key, so it leaves
    // out nobody.
    void Broadcast(Channel& ch, const WebSocketPeer::Connection* except, const Json& j) {
        const std::string text = j.dump();
        for (auto& [key, m] : ch.members)
            if (key != except)
                if (auto c = m.conn.lock()) c->Send(text, true);
    }

    // Does nothing for a connection that is in no channel, so the end of a connection after its
    // own "leave" is not announced twice. The reason is 0 for a leave or a change of channel, 1
    // when the connection ended.
    void Leave(const WebSocketPeer::Connection* key, int reason) {
        auto it = channelOf.find(key);
        if (it == channelOf.end()) return;
        Channel& ch = channels[it->second];
        auto m = ch.members.find(key);
        if (m != ch.members.end()) {
            const std::uint32_t uid = m->second.uid;
            // Erased before the broadcast, so the leaver does not hear of its own departure.
            ch.members.erase(m);
            Broadcast(ch, nullptr, {{"type", "userOffline"}, {"uid", uid}, {"reason", reason}});
        }
        channelOf.erase(it);
        changed.notify_all();
    }

    void OnText(const Conn& c, const std::string& text) {
        // With exceptions off, broken JSON gives a discarded value, which is not an object and is
        // ignored.
        const Json j = Json::parse(text, nullptr, false);
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) return;
        const std::string type = j["type"];
        // Pings stay out of the record, so a test can compare Texts without regard to timing.
        if (type != "ping") texts.push_back(text);
        if (type == "ping") return SendJson(c, {{"type", "pong"}});
        if (type == "join") return Join(c, j);
        auto where = channelOf.find(c.get());
        // The commands below need a joined connection. This check also ensures that the [] lookups
        // find existing entries and do not create empty ones.
        if (where == channelOf.end()) return;
        Channel& ch = channels[where->second];
        Member& me = ch.members[c.get()];
        if (type == "leave") {
            // Erases the entry `me` refers to, so nothing after this call may use it.
            Leave(c.get(), 0);
        } else if (type == "role") {
            const int role = j.value("role", 0);
            if (refuseRoles || (role != 1 && role != 2)) return SendJson(c, {{"type", "roleRefused"}});
            me.role = role;
            SendJson(c, {{"type", "roleChanged"}, {"role", role}});
        } else if (type == "renew") {
            auto t = options.tokens.find(j.value("token", ""));
            if (t == options.tokens.end()) return SendJson(c, {{"type", "error"}, {"code", -6}, {"message", "invalid token"}});
            SendJson(c, {{"type", "renewed"}, {"ttl", t->second}});
        } else if (type == "mute") {
            me.muted = j.value("mute", false);
            Broadcast(ch, c.get(), {{"type", "userMuted"}, {"uid", me.uid}, {"muted", me.muted}});
        } else if (type == "subscribe") {
            const std::uint32_t uid = j.value("uid", 0u);
            // For example uid 7 with mute true puts 7 in the set and this member gets no more of
            // its audio; mute false takes it out again.
            if (j.value("mute", false)) me.unsubscribed.insert(uid);
            else me.unsubscribed.erase(uid);
        } else if (type == "subscribeAll") {
            me.muteAll = j.value("mute", false);
        }
    }

    // Checks the app id, the token and the channel name in that order and answers with the first
    // that fails. The old channel is left only after all three pass, so a refused join changes
    // nothing. The joiner hears "joined" first, then one "userJoined" for each user already
    // present.
    void Join(const Conn& c, const Json& j) {
        const std::string appId = j.value("appId", "");
        const std::string channel = j.value("channel", "");
        if (appId.empty() || (!options.appId.empty() && appId != options.appId))
            return SendJson(c, {{"type", "refused"}, {"reason", "appId"}});
        auto t = options.tokens.find(j.value("token", ""));
        if (t == options.tokens.end()) return SendJson(c, {{"type", "refused"}, {"reason", "token"}});
        if (channel.empty()) return SendJson(c, {{"type", "refused"}, {"reason", "channel"}});
        Leave(c.get(), 0);
        std::uint32_t uid = j.value("uid", 0u);
        // 0 asks the server to choose: the first such user gets 1000, the next 1001.
        if (uid == 0) uid = nextUid++;
        Channel& ch = channels[channel];
        Member m;
        m.conn = c;
        m.uid = uid;
        m.role = j.value("role", 2);
        m.muted = j.value("muted", false);
        SendJson(c, {{"type", "joined"}, {"uid", uid}, {"ttl", t->second}});
        for (auto& [key, other] : ch.members)
            SendJson(c, {{"type", "userJoined"}, {"uid", other.uid}, {"muted", other.muted}});
        for (auto& [ruid, r] : ch.remotes) SendJson(c, {{"type", "userJoined"}, {"uid", ruid}, {"muted", r->muted}});
        // The joiner is not among the members yet, so this reaches only the others; adding it
        // earlier would tell it of itself.
        Broadcast(ch, nullptr, {{"type", "userJoined"}, {"uid", uid}, {"muted", m.muted}});
        ch.members[c.get()] = m;
        channelOf[c.get()] = channel;
        changed.notify_all();
    }

    void OnAudio(const Conn& c, const std::string& data) {
        auto where = channelOf.find(c.get());
        if (where == channelOf.end()) return;
        // Parsed only as a check: a malformed packet is neither counted nor forwarded, and a good
        // one is passed on with the bytes as received.
        auto packet = P::ParseClientAudio(data);
        if (!packet) return;
        Channel& ch = channels[where->second];
        const Member& me = ch.members[c.get()];
        // Counts the whole message as it came, not the Opus payload alone.
        bytes[me.uid] += static_cast<long long>(data.size());
        ++packets[me.uid];
        changed.notify_all();
        const auto out = P::ServerAudio(me.uid, std::vector<std::uint8_t>(data.begin(), data.end()));
        Forward(ch, c.get(), me.uid, out);
    }

    // The caller owns the signal, so repeated calls with the same `mic` go on where the last one
    // stopped. An unknown user, or one without an encoder, sends nothing.
    void SpeakFrames(const std::string& channel, std::uint32_t uid, Engine::Voice::MicSignal& mic, int frames,
                     int skip) {
        std::vector<std::int16_t> pcm(Engine::Voice::RtcEngine::kFrameSamples);
        std::lock_guard lock(mutex);
        Channel& ch = channels[channel];
        auto it = ch.remotes.find(uid);
        if (it == ch.remotes.end() || !it->second->encoder) return;
        Speaker& s = *it->second;
        for (int i = 0; i < frames; ++i) {
            mic.Fill(pcm.data(), pcm.size());
            unsigned char out[P::kMaxPacketBytes];
            const int n = opus_encode(s.encoder, pcm.data(), static_cast<int>(pcm.size()), out, sizeof out);
            // Taken before the test below, so a packet left out still uses up its number. With
            // frames 5, skip 2 and a sequence starting at 0, the listeners get 0, 1, 3 and 4 and
            // see a gap, as after a loss.
            const std::uint16_t seq = s.seq++;
            if (n <= 0 || i == skip || s.muted) continue;
            std::vector<std::uint8_t> packet;
            // Built in the client's form first and then wrapped as in OnAudio, so listeners get
            // played and real users in the same format.
            P::ClientAudio(packet, seq, out, static_cast<size_t>(n));
            Forward(ch, nullptr, uid, P::ServerAudio(uid, packet));
        }
    }

    void Forward(Channel& ch, const WebSocketPeer::Connection* from, std::uint32_t uid, const std::vector<std::uint8_t>& out) {
        const std::string bin(out.begin(), out.end());
        for (auto& [key, m] : ch.members) {
            // `from` is nullptr for a played user and then matches no member; otherwise it keeps a
            // speaker from hearing itself.
            if (key == from || m.muteAll || m.unsubscribed.count(uid)) continue;
            if (auto conn = m.conn.lock()) conn->Send(bin, false);
        }
    }
};

// The callbacks run on the server's thread and hold a plain pointer. The destructor ends the
// server while Impl still exists; a shared pointer here would make Impl, through the server's
// options, keep itself alive.
VoiceRoomPeer::VoiceRoomPeer(Options options) : mImpl(std::make_shared<Impl>()) {
    mImpl->options = std::move(options);
    WebSocketPeer::Options o;
    o.echo = false;
    Impl* impl = mImpl.get();
    o.accept = [impl](const std::string&) {
        std::lock_guard lock(impl->mutex);
        return !impl->down;
    };
    o.onConnect = [impl](const Conn& c) {
        std::lock_guard lock(impl->mutex);
        impl->all.push_back(c);
    };
    o.onMessage = [impl](const Conn& c, const WebSocketPeer::Message& m) {
        std::lock_guard lock(impl->mutex);
        // Messages still arriving from connections being dropped have no effect while the network
        // is down.
        if (impl->down) return;
        if (m.text) impl->OnText(c, m.data);
        else impl->OnAudio(c, m.data);
    };
    o.onEnd = [impl](const Conn& c) {
        std::lock_guard lock(impl->mutex);
        impl->Leave(c.get(), 1);
    };
    // Comes last because callbacks can arrive as soon as the server exists.
    mImpl->server = std::make_unique<WebSocketPeer>(std::move(o));
}

// The speaker, the restorer and the server's thread all use Impl, so each is ended before it can
// go. A pending restorer is waited for until its delay is over.
VoiceRoomPeer::~VoiceRoomPeer() {
    StopSpeaking();
    if (mImpl->restorer.joinable()) mImpl->restorer.join();
    mImpl->server.reset();
}

std::string VoiceRoomPeer::Url() const { return mImpl->server->Url(); }

void VoiceRoomPeer::AddToken(const std::string& token, double ttlSeconds) {
    std::lock_guard lock(mImpl->mutex);
    // A known token gets the new time. The peer reports it in "joined" and "renewed" and runs no
    // clock on it.
    mImpl->options.tokens[token] = ttlSeconds;
}

void VoiceRoomPeer::AddRemoteUser(const std::string& channel, std::uint32_t uid) {
    std::lock_guard lock(mImpl->mutex);
    Channel& ch = mImpl->channels[channel];
    auto& s = ch.remotes[uid];
    // Adding the same user again keeps its encoder and sequence number and announces nothing.
    if (s) return;
    s = std::make_unique<Speaker>();
    int err = 0;
    // 16 kHz mono. On failure the encoder stays null, and SpeakFrames then sends nothing for this
    // user.
    s->encoder = opus_encoder_create(16000, 1, OPUS_APPLICATION_VOIP, &err);
    mImpl->Broadcast(ch, nullptr, {{"type", "userJoined"}, {"uid", uid}, {"muted", false}});
}

void VoiceRoomPeer::RemoveRemoteUser(const std::string& channel, std::uint32_t uid, int reason) {
    std::lock_guard lock(mImpl->mutex);
    Channel& ch = mImpl->channels[channel];
    if (ch.remotes.erase(uid) == 0) return;
    mImpl->Broadcast(ch, nullptr, {{"type", "userOffline"}, {"uid", uid}, {"reason", reason}});
}

void VoiceRoomPeer::MuteRemoteUser(const std::string& channel, std::uint32_t uid, bool muted) {
    std::lock_guard lock(mImpl->mutex);
    Channel& ch = mImpl->channels[channel];
    auto it = ch.remotes.find(uid);
    if (it == ch.remotes.end()) return;
    // SpeakFrames goes on encoding and numbering for a muted user and only withholds the packets.
    it->second->muted = muted;
    mImpl->Broadcast(ch, nullptr, {{"type", "userMuted"}, {"uid", uid}, {"muted", muted}});
}

void VoiceRoomPeer::Speak(const std::string& channel, std::uint32_t uid, const Engine::Voice::MicSource& source,
                          int frames, int skip) {
    // Each call builds its own signal, while the encoder and the sequence number carry over.
    Engine::Voice::MicSignal mic(source);
    mImpl->SpeakFrames(channel, uid, mic, frames, skip);
}

void VoiceRoomPeer::StartSpeaking(const std::string& channel, std::uint32_t uid, const Engine::Voice::MicSource& source) {
    // There is one speaker thread; assigning over one that is still joinable would end the
    // program.
    StopSpeaking();
    mImpl->speaking = true;
    mImpl->speaker = std::thread([impl = mImpl.get(), channel, uid, source] {
        // One packet every 20 ms of one continuous signal.
        Engine::Voice::MicSignal mic(source);
        auto next = std::chrono::steady_clock::now();
        while (impl->speaking) {
            impl->SpeakFrames(channel, uid, mic, 1, -1);
            // Steps from the planned time and not from now, so the work of a frame does not add
            // up: if it takes 3 ms, the sleep is 17 ms.
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
    });
}

void VoiceRoomPeer::StopSpeaking() {
    mImpl->speaking = false;
    // The loop sees the flag after its current sleep. The joinable test lets this be called with
    // no speaker running.
    if (mImpl->speaker.joinable()) mImpl->speaker.join();
}

void VoiceRoomPeer::SetRefuseRoleChanges(bool refuse) {
    std::lock_guard lock(mImpl->mutex);
    mImpl->refuseRoles = refuse;
}

void VoiceRoomPeer::InjectError(const std::string& channel, int code, const std::string& message) {
    std::lock_guard lock(mImpl->mutex);
    mImpl->Broadcast(mImpl->channels[channel], nullptr, {{"type", "error"}, {"code", code}, {"message", message}});
}

void VoiceRoomPeer::DropNetwork() {
    std::lock_guard lock(mImpl->mutex);
    mImpl->down = true;
    for (auto& w : mImpl->all)
        if (auto c = w.lock()) c->Drop();
    mImpl->all.clear();
}

void VoiceRoomPeer::DropNetworkFor(double seconds) {
    DropNetwork();
    if (mImpl->restorer.joinable()) mImpl->restorer.join();
    mImpl->restorer = std::thread([this, seconds] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        RestoreNetwork();
    });
}

void VoiceRoomPeer::RestoreNetwork() {
    std::lock_guard lock(mImpl->mutex);
    mImpl->down = false;
}

// The order follows the connections' addresses, not the order of joining, so tests should not rely
// on it.
std::vector<std::uint32_t> VoiceRoomPeer::Members(const std::string& channel) const {
    std::lock_guard lock(mImpl->mutex);
    std::vector<std::uint32_t> out;
    auto it = mImpl->channels.find(channel);
    if (it == mImpl->channels.end()) return out;
    for (auto& [key, m] : it->second.members) out.push_back(m.uid);
    return out;
}

bool VoiceRoomPeer::WaitMembers(const std::string& channel, size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mImpl->mutex);
    return mImpl->changed.wait_for(lock, timeout, [&] {
        auto it = mImpl->channels.find(channel);
        return it != mImpl->channels.end() && it->second.members.size() >= n;
    });
}

// Totals belong to the user id and outlive the connection: a user that rejoins with the same id
// adds to them. Played users are not counted.
long long VoiceRoomPeer::BytesFrom(std::uint32_t uid) const {
    std::lock_guard lock(mImpl->mutex);
    auto it = mImpl->bytes.find(uid);
    return it == mImpl->bytes.end() ? 0 : it->second;
}

long long VoiceRoomPeer::PacketsFrom(std::uint32_t uid) const {
    std::lock_guard lock(mImpl->mutex);
    auto it = mImpl->packets.find(uid);
    return it == mImpl->packets.end() ? 0 : it->second;
}

bool VoiceRoomPeer::WaitPackets(std::uint32_t uid, long long n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mImpl->mutex);
    return mImpl->changed.wait_for(lock, timeout, [&] {
        auto it = mImpl->packets.find(uid);
        return it != mImpl->packets.end() && it->second >= n;
    });
}

std::vector<std::string> VoiceRoomPeer::Texts() const {
    std::lock_guard lock(mImpl->mutex);
    return mImpl->texts;
}

}  // namespace TestSupport::Peers
