/*
 * Connects to a ws or wss address on the I/O thread and hands what happens there to the owner's
 * handlers during the world's Update phase. The client posts its requests to a Session, whose
 * Transport resolves, connects, adds TLS for wss, performs the WebSocket handshake and then reads
 * messages in a loop. Results travel back as events in a mutex-guarded list that Pump empties, so
 * handlers run where the world runs its hooks and not on the I/O thread. The session is shared,
 * which lets it finish closing after the client is gone.
 */
#include "platform/net/WebSocketClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/core/World.h"
#include "platform/net/HttpClient.h"
#include "platform/net/IoThread.h"

namespace Engine::Net {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using State = WebSocketClient::State;

namespace {

// The parts of an address as later steps need them: host and port for the lookup, host again for
// TLS, hostHeader and target for the HTTP upgrade request. The host header keeps brackets and port
// as written.
struct Address {
    bool secure = false;
    std::string host;  // without brackets
    std::string port;
    std::string hostHeader;
    std::string target;
};

std::optional<Address> ParseAddress(const std::string& url) {
    Address a;
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    std::string s = url.substr(0, scheme);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (s == "wss") a.secure = true;
    else if (s != "ws") return std::nullopt;
    const size_t start = scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // User information before an '@' is not supported, so such an address is refused.
    if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
    std::string port;
    if (authority[0] == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        a.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            // After the closing bracket of an IPv6 host, nothing but a port may follow.
            if (authority[close + 1] != ':') return std::nullopt;
            port = authority.substr(close + 2);
        }
    } else {
        const auto colon = authority.rfind(':');
        a.host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (a.host.empty()) return std::nullopt;
    if (!port.empty()) {
        // The length and digit tests come first, so stoi sees at most five digits and can neither
        // throw nor overflow; 99999 gets that far and fails the range test.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) > 65535)
            return std::nullopt;
        a.port = port;
        a.hostHeader = authority;
    } else {
        a.port = a.secure ? "443" : "80";
        a.hostHeader = authority;
    }
    // The fragment is cut off because it is not sent to a server. Without a '#', the count is
    // larger than the rest of the string and substr stops at its end.
    a.target = end == std::string::npos ? "/" : url.substr(end, url.find('#', end) - end);
    if (a.target.empty() || a.target[0] != '/') a.target = "/" + a.target;
    return a;
}

struct Outgoing {
    std::vector<std::uint8_t> data;
    bool text = false;
};

// The kind decides which fields carry something: data and text for Message, message for Error,
// none for Open and Close.
struct Event {
    enum Kind { Open, Message, Error, Close } kind;
    std::vector<std::uint8_t> data;
    bool text = false;
    std::string message;
};

std::string Describe(const beast::error_code& ec) {
    if (ec == websocket::error::message_too_big)
        return "message larger than " + std::to_string(WebSocketClient::kMaxMessageBytes) + " bytes";
    return ec.message();
}

}  // namespace

// Shared by the owner (main and any thread) and the transport (I/O thread); outlives the owner while I/O runs.
struct WebSocketClient::Session : std::enable_shared_from_this<WebSocketClient::Session> {
    // Atomic because the owner reads it without the mutex while the I/O thread changes it.
    std::atomic<State> state{State::Connecting};
    std::mutex mutex;
    std::vector<Event> events;
    // Guarded by mutex, like events.
    bool closeQueued = false;

    virtual ~Session() = default;
    virtual void Start(Address address) = 0;  // I/O thread, from here on
    virtual void Write(Outgoing message) = 0;
    virtual void RequestClose() = 0;

    // Drops whatever arrives after a Close, so the owner sees Close once and as the last event.
    void Queue(Event e) {
        std::lock_guard lock(mutex);
        if (closeQueued) return;
        if (e.kind == Event::Close) closeQueued = true;
        events.push_back(std::move(e));
    }
    // Ends a session that could not start. The error and the close are queued rather than reported
    // directly, so handlers get them from Pump as for any other failure.
    void Fail(std::string message) {
        state = State::Closed;
        Queue({Event::Error, {}, false, std::move(message)});
        Queue({Event::Close, {}, false, {}});
    }
};

namespace {

// The session for one stream type, plain or TLS. Apart from construction, its members are used on
// the I/O thread, so they need no lock. Each pending operation holds a shared pointer to the
// transport, and failures of the connect, handshake and read steps meet in Finish.
template <class Stream>
class Transport final : public WebSocketClient::Session {
public:
    // ssl: the TLS context of a wss stream (kept alive with it), null for ws.
    template <class... Args>
    explicit Transport(std::shared_ptr<asio::ssl::context> ssl, Args&&... args)
        : mSsl(std::move(ssl)), mWs(std::forward<Args>(args)...) {}

    void Start(Address address) override {
        mAddress = std::move(address);
        auto self = Self();
        mResolver.async_resolve(mAddress.host, mAddress.port,
                                [self](beast::error_code ec, tcp::resolver::results_type results) {
                                    if (ec) return self->Finish(ec);
                                    self->Connect(results);
                                });
    }

    void Write(Outgoing message) override {
        // Checked again here because the state may have changed after Send looked at it. Messages
        // behind a close request are dropped.
        if (state != State::Open || mCloseRequested) return;
        mWrites.push_back(std::move(message));
        // Beast allows one message write at a time, so a running write picks this message up when
        // it completes.
        if (!mWriting) WriteNext();
    }

    void RequestClose() override {
        // A repeated request, or one for an ended session, has nothing left to do.
        if (mCloseRequested || state == State::Closed) return;
        mCloseRequested = true;
        if (state == State::Connecting) {
            // Abandon the connect or the handshakes: their completions end the session.
            beast::error_code ignored;
            mResolver.cancel();
            beast::get_lowest_layer(mWs).socket().close(ignored);
            return;
        }
        state = State::Closing;
        // With a write in progress, WriteNext sends the close after the queue is empty, so
        // messages accepted earlier still go out first.
        if (!mWriting) SendClose();
    }

private:
    std::shared_ptr<Transport> Self() { return std::static_pointer_cast<Transport>(shared_from_this()); }

    void Connect(const tcp::resolver::results_type& results) {
        auto self = Self();
        beast::get_lowest_layer(mWs).async_connect(results, [self](beast::error_code ec, const tcp::endpoint&) {
            if (ec) return self->Finish(ec);
            // Messages go out at once (no waiting for the peer's acknowledgement of the last segment).
            beast::error_code ignored;
            beast::get_lowest_layer(self->mWs).socket().set_option(tcp::no_delay(true), ignored);
            self->SecureLayer();
        });
    }

    void SecureLayer() {
        auto self = Self();
        // Decided at compile time: the plain stream has no TLS layer, and the other branch would
        // not compile for it.
        if constexpr (std::is_same_v<Stream, websocket::stream<beast::tcp_stream>>) {
            Handshake();
        } else {
            auto& ssl = mWs.next_layer();
            // Sends the host name in the TLS greeting (SNI), by which a server with several names
            // picks its certificate. It has to be set before the handshake.
            if (!SSL_set_tlsext_host_name(ssl.native_handle(), mAddress.host.c_str()))
                return Finish(beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
            // Peer verification checks the certificate chain, and the callback checks that the
            // certificate belongs to this host. Both apply to the handshake started below.
            ssl.set_verify_mode(asio::ssl::verify_peer);
            ssl.set_verify_callback(asio::ssl::host_name_verification(mAddress.host));
            ssl.async_handshake(asio::ssl::stream_base::client, [self](beast::error_code ec) {
                if (ec) return self->Finish(ec);
                self->Handshake();
            });
        }
    }

    void Handshake() {
        auto self = Self();
        // The TCP stream's own timer is switched off because the WebSocket stream has timeouts of
        // its own, set next; two timers on one connection would interfere.
        beast::get_lowest_layer(mWs).expires_never();
        mWs.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        mWs.read_message_max(WebSocketClient::kMaxMessageBytes);
        // Masked messages go out in 64 KiB writes rather than 4 KiB ones.
        mWs.write_buffer_bytes(64 * 1024);
        mWs.async_handshake(mAddress.hostHeader, mAddress.target, [self](beast::error_code ec) {
            if (ec) return self->Finish(ec);
            // A close may have been requested while the handshake was completing. The session then
            // goes straight to closing, without an Open event.
            if (self->mCloseRequested) return self->SendClose();
            self->state = State::Open;
            // Queued before the first read starts, so Open precedes every message.
            self->Queue({Event::Open, {}, false, {}});
            self->Read();
        });
    }

    // Reads one complete message, queues a copy and starts again; the loop ends with the first
    // error, which includes the peer's close.
    void Read() {
        auto self = Self();
        mReading = true;
        mWs.async_read(mBuffer, [self](beast::error_code ec, size_t) {
            self->mReading = false;
            if (ec) return self->Finish(ec);
            const auto data = self->mBuffer.cdata();
            // A flat_buffer keeps its bytes in one contiguous block, so a pointer and a size cover
            // the message.
            const auto* p = static_cast<const std::uint8_t*>(data.data());
            // got_text describes the message just read, so it is taken before the next read
            // begins.
            self->Queue({Event::Message, std::vector<std::uint8_t>(p, p + data.size()), self->mWs.got_text(), {}});
            // Without this, the next message would be appended to this one and delivered together
            // with it.
            self->mBuffer.consume(self->mBuffer.size());
            self->Read();
        });
    }

    void WriteNext() {
        mWriting = true;
        auto self = Self();
        // The text or binary mode is a setting of the stream, so it is set anew for each message
        // before its write.
        mWs.text(mWrites.front().text);
        // The write refers to the front element's memory, so the element is removed after
        // completion and not before.
        mWs.async_write(asio::buffer(mWrites.front().data), [self](beast::error_code ec, size_t) {
            self->mWrites.pop_front();
            if (ec) {
                self->mWrites.clear();
                self->mWriting = false;
                return;  // the read fails as well and ends the session
            }
            // The queue is emptied before the close: with three messages waiting and a close
            // requested, all three are written first unless a write fails.
            if (!self->mWrites.empty()) return self->WriteNext();
            self->mWriting = false;
            if (self->mCloseRequested) self->SendClose();
        });
    }

    void SendClose() {
        // Reached from a close request, from a finished handshake and from the last write; the
        // flag lets just one close frame be started.
        if (mCloseSent) return;
        mCloseSent = true;
        state = State::Closing;
        auto self = Self();
        mWs.async_close(websocket::close_code::normal, [self](beast::error_code ec) {
            if (ec) {
                beast::error_code ignored;
                beast::get_lowest_layer(self->mWs).socket().close(ignored);
            }
            // A pending read sees the peer's close frame and ends the session itself.
            if (!self->mReading) self->Finish(websocket::error::closed);
        });
    }

    // The end of the session: one error (unless it ended normally or on our own request), then the close.
    void Finish(beast::error_code ec) {
        // Several operations can fail for the same reason, and the first one to arrive here ends
        // the session.
        if (state == State::Closed) return;
        // An aborted operation counts as normal if we asked for the close, since closing the
        // socket cancels what is pending. Without such a request it is reported as an error.
        const bool normal = ec == websocket::error::closed || (mCloseRequested && ec == asio::error::operation_aborted);
        state = State::Closed;
        beast::error_code ignored;
        beast::get_lowest_layer(mWs).socket().close(ignored);
        if (!normal && !mCloseRequested) Queue({Event::Error, {}, false, Describe(ec)});
        Queue({Event::Close, {}, false, {}});
    }

    // Declared before the stream so that it is destroyed after it.
    std::shared_ptr<asio::ssl::context> mSsl;
    Stream mWs;
    tcp::resolver mResolver{IoThread::Context()};
    Address mAddress;
    beast::flat_buffer mBuffer;
    std::deque<Outgoing> mWrites;
    bool mWriting = false;
    bool mCloseRequested = false;
    bool mCloseSent = false;
    bool mReading = false;
};

using PlainStream = websocket::stream<beast::tcp_stream>;
using SecureStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace

// Events reach the handlers through the world's Update hook, so a client cannot be made without a
// current world; it throws std::logic_error then.
WebSocketClient::WebSocketClient(std::string url) : mUrl(std::move(url)), mAlive(std::make_shared<bool>(true)) {
    World* w = World::Current();
    if (!w) throw std::logic_error("WebSocketClient needs a world");
    mWorld = w;
    mWorldSerial = w->Serial();
    mHook = w->AddHook(FramePhase::Update, [this] { Pump(); });
}

WebSocketClient::~WebSocketClient() {
    *mAlive = false;
    // The world may be gone, and a new one may sit at the same address, so the serial is compared
    // too. Comparing the pointer with the current world first means that Serial is not called on a
    // destroyed one.
    if (mWorld && World::Current() == mWorld && mWorld->Serial() == mWorldSerial) mWorld->RemoveHook(mHook);
    // The posted work holds the session, so the close can proceed after this client is destroyed.
    if (mSession) asio::post(IoThread::Context(), [s = mSession] { s->RequestClose(); });
}

// The first call creates the session and later calls do nothing, even after it has closed; a new
// connection needs a new client.
void WebSocketClient::Connect() {
    if (mSession) return;
    auto address = ParseAddress(mUrl);
    if (address && address->secure) {
        auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
        beast::error_code ec;
        ctx->set_default_verify_paths(ec);
        // The certificates of this file are added to the system's default ones and do not replace
        // them.
        if (const std::string ca = HttpClient::CaFile(); !ca.empty()) ctx->load_verify_file(ca, ec);
        mSession = std::make_shared<Transport<SecureStream>>(ctx, IoThread::Context(), *ctx);
    } else {
        // An invalid address also gets a plain session, which is never started: it holds the error
        // and the close until Pump delivers them.
        mSession = std::make_shared<Transport<PlainStream>>(nullptr, IoThread::Context());
    }
    if (!address) {
        mSession->Fail("invalid WebSocket address");
        return;
    }
    asio::post(IoThread::Context(), [s = mSession, a = std::move(*address)]() mutable { s->Start(std::move(a)); });
}

// Data sent before the connection is open, or after closing has begun, is dropped without a
// report.
void WebSocketClient::Send(std::vector<std::uint8_t> data) {
    auto s = mSession;
    if (!s || s->state != State::Open) return;
    asio::post(IoThread::Context(), [s, m = Outgoing{std::move(data), false}]() mutable { s->Write(std::move(m)); });
}

void WebSocketClient::SendText(std::string text) {
    auto s = mSession;
    if (!s || s->state != State::Open) return;
    // The bytes are taken over unchanged; the flag makes them go out as a text message.
    Outgoing m{std::vector<std::uint8_t>(text.begin(), text.end()), true};
    asio::post(IoThread::Context(), [s, m = std::move(m)]() mutable { s->Write(std::move(m)); });
}

void WebSocketClient::Close() {
    if (mSession) asio::post(IoThread::Context(), [s = mSession] { s->RequestClose(); });
}

// Before Connect there is no session, and the state reads as Connecting. It can run ahead of the
// handlers: it may already be Open or Closed while the matching event still waits for Pump.
State WebSocketClient::GetState() const { return mSession ? mSession->state.load() : State::Connecting; }

// Delivers the events queued so far, in order, once per Update.
void WebSocketClient::Pump() {
    if (!mSession) return;
    std::vector<Event> items;
    {
        std::lock_guard lock(mSession->mutex);
        if (mSession->events.empty()) return;
        // Taking the whole list under the lock lets handlers run without it, so the I/O thread is
        // not held up. Events queued meanwhile wait for the next Pump.
        items.swap(mSession->events);
    }
    // A handler may destroy this client, so the flag is held by a local pointer that stays valid.
    // Once it reads false, the loop leaves without touching a member, and the remaining events are
    // discarded.
    const std::shared_ptr<bool> alive = mAlive;
    for (auto& e : items) {
        if (!*alive) return;
        // Handlers are copied first: one may replace or destroy them (or this client).
        switch (e.kind) {
            case Event::Open:
                if (auto h = OnOpen) CallLogged(h);
                break;
            case Event::Message:
                if (auto h = OnMessage) CallLogged([&] { h(e.data, e.text); });
                break;
            case Event::Error:
                if (auto h = OnError) CallLogged([&] { h(e.message); });
                break;
            case Event::Close:
                if (auto h = OnClose) CallLogged(h);
                break;
        }
    }
}

}  // namespace Engine::Net
