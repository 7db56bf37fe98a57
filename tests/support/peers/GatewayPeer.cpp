/*
 * Plays the server side of a speech transcription protocol over WebSocketPeer. A connection is let
 * in by the token in its URL, opens with StartTranscription, then sends binary audio and gets a
 * SentenceEnd after every framesPerSentence frames. The server's callbacks and the test's calls
 * share the state in Impl under one mutex. Connects and messages signal the condition variable
 * that the Wait methods sleep on.
 */
#include "support/peers/GatewayPeer.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/peers/WebSocketPeer.h"

namespace TestSupport::Peers {

using Json = nlohmann::json;
using Conn = std::shared_ptr<WebSocketPeer::Connection>;

namespace {

// Turns %XX into its byte, so a%2Fb becomes a/b. A % without two hex digits after it is kept as it
// stands, and + is not turned into a space.
std::string PercentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const std::string hex = s.substr(i + 1, 2);
            if (hex.size() == 2 && std::isxdigit(static_cast<unsigned char>(hex[0])) &&
                std::isxdigit(static_cast<unsigned char>(hex[1]))) {
                out += static_cast<char>(std::stoi(hex, nullptr, 16));
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Exactly 32 characters of 0-9 and a-f; upper case and dashes are refused.
bool IsHexId(const Json& v) {
    if (!v.is_string()) return false;
    const std::string s = v;
    if (s.size() != 32) return false;
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

Json Reply(const std::string& name, const std::string& taskId) {
    return {{"header", {{"namespace", "SpeechTranscriber"}, {"name", name}, {"task_id", taskId}, {"status", 20000000}}}};
}

// One connection's progress. The frame count runs on over a stop and a new start, so sentence
// indexes do too.
struct Session {
    int number = 0;
    bool started = false;
    std::string taskId;
    int frames = 0;
};

}  // namespace

// OnMessage and Fail expect the caller to hold the mutex, as the callbacks do; it is not
// recursive, so they must not lock it again.
struct GatewayPeer::Impl {
    Options options;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Received> messages;
    std::map<const WebSocketPeer::Connection*, Session> sessions;
    // Texts for the coming sentences, used up in order across all connections; an empty optional
    // sends a SentenceEnd without a result field. Past the end of the list a default text is sent.
    std::vector<std::optional<std::string>> results;
    size_t nextResult = 0;
    size_t audioFrames = 0, connections = 0, refused = 0, violations = 0;
    std::chrono::milliseconds ackDelay{0};
    std::string lastToken;
    std::weak_ptr<WebSocketPeer::Connection> latest;
    std::unique_ptr<WebSocketPeer> server;
    std::vector<std::thread> delayed;

    bool CompleteStart(const Json& j) const {
        const auto& h = j["header"];
        if (!IsHexId(h.value("message_id", Json())) || !IsHexId(h.value("task_id", Json()))) return false;
        if (h.value("namespace", "") != "SpeechTranscriber" || h.value("appkey", "") != options.appKey) return false;
        if (!j.contains("payload") || !j["payload"].is_object()) return false;
        const auto& p = j["payload"];
        // A missing payload field falls back to a value that fails the check, so both flags must
        // be present and true.
        return p.value("format", "") == "pcm" && p.value("sample_rate", 0) == 16000 &&
               p.value("enable_punctuation_prediction", false) && p.value("enable_inverse_text_normalization", false);
    }

    void Fail(const Conn& c, const std::string& why) {
        ++violations;
        c->Send(Json{{"header", {{"name", "TaskFailed"}, {"status", 40000000}, {"status_text", why}}}}.dump(), true);
        c->Close();
    }

    void OnMessage(const Conn& c, const WebSocketPeer::Message& m) {
        Session& s = sessions[c.get()];
        messages.push_back({m.data, m.text, s.number});
        // Signalled before audioFrames goes up, yet WaitAudio sees the new count, since a woken
        // waiter needs the mutex held until this call ends.
        changed.notify_all();
        if (!m.text) {
            if (!s.started) return Fail(c, "audio before StartTranscription");
            ++audioFrames;
            // With framesPerSentence 3, frames 3 and 6 end sentences 1 and 2; it must not be zero.
            if (++s.frames % options.framesPerSentence == 0) {
                Json end = Reply("SentenceEnd", s.taskId);
                std::optional<std::string> result = std::string("好的");
                if (nextResult < results.size()) result = results[nextResult++];
                end["payload"] = Json::object({{"index", s.frames / options.framesPerSentence}});
                if (result) end["payload"]["result"] = *result;
                c->Send(end.dump(), true);
            }
            return;
        }
        // With exceptions off, bad JSON gives a discarded value that is not an object, so such
        // text is logged and otherwise ignored.
        const Json j = Json::parse(m.data, nullptr, false);
        if (!j.is_object() || !j.contains("header") || !j["header"].is_object()) return;
        const std::string name = j["header"].value("name", "");
        if (name == "StartTranscription") {
            if (!CompleteStart(j)) return Fail(c, "incomplete StartTranscription");
            s.taskId = j["header"]["task_id"];
            const std::string ack = Reply("TranscriptionStarted", s.taskId).dump();
            if (ackDelay.count() == 0) {
                s.started = true;
                c->Send(ack, true);
            } else {
                // Late: the session starts when the answer goes out.
                auto delay = ackDelay;
                const auto* key = c.get();
                // Sleeps without the mutex, so other messages go on being handled and audio sent
                // meanwhile is a violation. Capturing c keeps the connection object alive; the
                // session is looked up afresh because onEnd may have erased it, leaving s
                // dangling.
                delayed.emplace_back([this, c, ack, delay, key] {
                    std::this_thread::sleep_for(delay);
                    std::lock_guard lock(mutex);
                    sessions[key].started = true;
                    c->Send(ack, true);
                });
            }
        } else if (name == "StopTranscription") {
            // From here audio counts as a violation until the next start.
            s.started = false;
            c->Send(Reply("TranscriptionCompleted", s.taskId).dump(), true);
        }
    }
};

GatewayPeer::GatewayPeer(Options options) : mImpl(std::make_shared<Impl>()) {
    mImpl->options = std::move(options);
    Impl* impl = mImpl.get();
    WebSocketPeer::Options o;
    o.echo = false;
    o.certFile = mImpl->options.certFile;
    o.keyFile = mImpl->options.keyFile;
    o.accept = [impl](const std::string& target) {
        std::lock_guard lock(impl->mutex);
        const std::string prefix = "/ws/v1?token=";
        const bool ok = target.rfind(prefix, 0) == 0 && PercentDecode(target.substr(prefix.size())) == impl->options.token;
        // Kept for a wrong token too, so a test can see what the client sent.
        if (target.rfind(prefix, 0) == 0) impl->lastToken = PercentDecode(target.substr(prefix.size()));
        if (!ok) ++impl->refused;
        impl->changed.notify_all();
        return ok;
    };
    o.onConnect = [impl](const Conn& c) {
        std::lock_guard lock(impl->mutex);
        // Numbers start at 1 and are not reused, so logged messages still tell connections apart
        // after onEnd drops the session.
        impl->sessions[c.get()].number = static_cast<int>(++impl->connections);
        impl->latest = c;
        impl->changed.notify_all();
    };
    o.onMessage = [impl](const Conn& c, const WebSocketPeer::Message& m) {
        std::lock_guard lock(impl->mutex);
        impl->OnMessage(c, m);
    };
    o.onEnd = [impl](const Conn& c) {
        std::lock_guard lock(impl->mutex);
        impl->sessions.erase(c.get());
    };
    mImpl->server = std::make_unique<WebSocketPeer>(std::move(o));
}

GatewayPeer::~GatewayPeer() {
    // Joined without the mutex, which each waiting thread needs for its answer; this can last as
    // long as the ack delay.
    for (auto& t : mImpl->delayed) t.join();
    mImpl->server.reset();
}

std::string GatewayPeer::Base(const std::string& host) const {
    std::string url = mImpl->server->Url(host);
    url.pop_back();
    return url;
}

// Starts again at the first entry, dropping results not yet used.
void GatewayPeer::SetResults(std::vector<std::optional<std::string>> results) {
    std::lock_guard lock(mImpl->mutex);
    mImpl->results = std::move(results);
    mImpl->nextResult = 0;
}

// Applies to later starts; an answer already waiting keeps the delay it copied.
void GatewayPeer::SetAckDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mImpl->mutex);
    mImpl->ackDelay = delay;
}

// Goes to the newest connection; nothing is sent once that one has been released.
void GatewayPeer::SendText(const std::string& text) {
    std::lock_guard lock(mImpl->mutex);
    if (auto c = mImpl->latest.lock()) c->Send(text, true);
}

void GatewayPeer::Close() {
    std::lock_guard lock(mImpl->mutex);
    if (auto c = mImpl->latest.lock()) c->Close();
}

void GatewayPeer::Drop() {
    std::lock_guard lock(mImpl->mutex);
    if (auto c = mImpl->latest.lock()) c->Drop();
}

std::vector<GatewayPeer::Received> GatewayPeer::Messages() const {
    std::lock_guard lock(mImpl->mutex);
    return mImpl->messages;
}

// Messages() takes the mutex, so locking it here as well would deadlock.
std::vector<std::string> GatewayPeer::Texts() const {
    std::vector<std::string> out;
    for (const auto& m : Messages())
        if (m.text) out.push_back(m.data);
    return out;
}

// Frames refused for coming outside a started session are in Messages() but not counted here.
size_t GatewayPeer::AudioFrames() const {
    std::lock_guard lock(mImpl->mutex);
    return mImpl->audioFrames;
}

size_t GatewayPeer::Connections() const {
    std::lock_guard lock(mImpl->mutex);
    return mImpl->connections;
}

size_t GatewayPeer::Refused() const {
    std::lock_guard lock(mImpl->mutex);
    return mImpl->refused;
}

size_t GatewayPeer::Violations() const {
    std::lock_guard lock(mImpl->mutex);
    return mImpl->violations;
}

std::string GatewayPeer::LastToken() const {
    std::lock_guard lock(mImpl->mutex);
    return mImpl->lastToken;
}

// Here n is a total since the peer was made, not a number of new messages. Returns at once if it
// is already reached, and false on timeout.
bool GatewayPeer::WaitMessages(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mImpl->mutex);
    return mImpl->changed.wait_for(lock, timeout, [&] { return mImpl->messages.size() >= n; });
}

bool GatewayPeer::WaitConnections(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mImpl->mutex);
    return mImpl->changed.wait_for(lock, timeout, [&] { return mImpl->connections >= n; });
}

bool GatewayPeer::WaitAudio(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mImpl->mutex);
    return mImpl->changed.wait_for(lock, timeout, [&] { return mImpl->audioFrames >= n; });
}

}  // namespace TestSupport::Peers
