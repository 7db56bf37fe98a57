/*
 * Runs a WebSocket server, plain or TLS, on a single io_context thread. Each accepted socket gets
 * a Session that goes through the optional TLS handshake, the HTTP upgrade and then a read loop,
 * with a queue for its writes. Calls from other threads are posted to that thread, so session
 * state needs no lock. What the tests look at, the messages and counters in Impl, is changed
 * through Update and awaited through Wait under one mutex.
 */
#include "support/peers/WebSocketPeer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace TestSupport::Peers {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;

namespace {

// One entry of a session's write queue. It owns its bytes because an asynchronous write only
// refers to them.
struct Item {
    enum Kind { Message, Raw, Close, Drop } kind;
    std::string data;
    bool text = false;
};

// Lets the plain and the TLS sessions, which are different template types, share one list.
struct SessionBase {
    virtual ~SessionBase() = default;
    virtual void Push(Item item) = 0;
    virtual void Stop() = 0;
};

}  // namespace

struct WebSocketPeer::Impl : std::enable_shared_from_this<WebSocketPeer::Impl> {
    Options options;
    asio::io_context context{1};
    tcp::acceptor acceptor{context};
    // Null means plain ws.
    std::unique_ptr<asio::ssl::context> ssl;
    std::thread thread;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Message> received;
    size_t connections = 0, ended = 0, closedByClient = 0;
    std::string lastTarget;
    // Weak, since a session is kept alive by its own pending handlers and goes when the last of
    // them has run.
    std::vector<std::weak_ptr<SessionBase>> sessions;  // peer thread only

    // Runs `fn` with the mutex held, so `fn` must not call Update or Wait itself.
    template <class Fn>
    void Update(Fn&& fn) {
        std::lock_guard lock(mutex);
        fn();
        changed.notify_all();
    }
    template <class Pred>
    bool Wait(std::chrono::milliseconds timeout, Pred&& pred) const {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, pred);
    }

    void Accept();
};

namespace {

// Over bare sockets: raw fault frames are written beside the WebSocket layer, which a timed stream would refuse.
template <class Stream>
class Session final : public SessionBase,
                      public WebSocketPeer::Connection,
                      public std::enable_shared_from_this<Session<Stream>> {
public:
    // The arguments go to the stream as they are: a socket for ws, a socket and the TLS context
    // for wss.
    template <class... Args>
    Session(std::shared_ptr<WebSocketPeer::Impl> peer, Args&&... args)
        : mPeer(std::move(peer)), mWs(std::forward<Args>(args)...), mTimer(mPeer->context) {}

    // Apart from the constructor because shared_from_this works only once a shared_ptr owns the
    // session.
    void Start() {
        auto self = this->shared_from_this();
        if constexpr (std::is_same_v<Stream, tcp::socket>) {
            ReadRequest();
        } else {
            mWs.next_layer().async_handshake(asio::ssl::stream_base::server, [self](beast::error_code ec) {
                if (ec) return self->End(false);
                self->ReadRequest();
            });
        }
    }

    // Runs on the peer thread. The stream allows one write at a time, so an item that comes during
    // a write waits in the queue and is started by that write's completion. After the end of the
    // session items are discarded.
    void Push(Item item) override {
        if (mEnded) return;
        mWrites.push_back(std::move(item));
        if (!mWriting) WriteNext();
    }

    void Send(std::string data, bool text) override { Post({Item::Message, std::move(data), text}); }
    void Close() override { Post({Item::Close, {}, false}); }
    void Drop() override { Post({Item::Drop, {}, false}); }
    const std::string& Target() const override { return mTarget; }

    // Closing the socket makes the pending operations finish with an error. Their handlers then
    // let go of the session, and the context runs out of work.
    void Stop() override {
        beast::error_code ignored;
        beast::get_lowest_layer(mWs).close(ignored);
        mTimer.cancel();
    }

private:
    // Makes Send, Close and Drop callable from other threads. The post never runs the push inside
    // the call, so a caller may hold a lock of its own.
    void Post(Item item) {
        auto self = this->shared_from_this();
        asio::post(mPeer->context, [self, item = std::move(item)]() mutable { self->Push(std::move(item)); });
    }

    void Refuse() {
        auto self = this->shared_from_this();
        // Shared with the handler because async_write keeps only a reference to the response.
        auto res = std::make_shared<http::response<http::string_body>>(http::status::forbidden, 11);
        res->body() = "refused";
        res->prepare_payload();
        http::async_write(mWs.next_layer(), *res, [self, res](beast::error_code, size_t) {
            beast::error_code ignored;
            beast::get_lowest_layer(self->mWs).close(ignored);
            self->End(false);
        });
    }

    // Reads the upgrade request itself instead of leaving it to the WebSocket stream, so the
    // target can be recorded and judged before the handshake is answered. LastTarget therefore
    // shows refused requests too.
    void ReadRequest() {
        auto self = this->shared_from_this();
        http::async_read(mWs.next_layer(), mBuffer, mRequest, [self](beast::error_code ec, size_t) {
            if (ec || !websocket::is_upgrade(self->mRequest)) return self->End(false);
            self->mTarget = std::string(self->mRequest.target());
            self->mPeer->Update([&] { self->mPeer->lastTarget = self->mTarget; });
            if (self->mPeer->options.accept && !self->mPeer->options.accept(self->mTarget)) return self->Refuse();
            // 64 MiB; a longer message fails the read and ends the session.
            self->mWs.read_message_max(64 * 1024 * 1024);
            self->mWs.async_accept(self->mRequest, [self](beast::error_code aec) {
                if (aec) return self->End(false);
                // Counted only after a complete upgrade, so a refused request does not appear in
                // Connections.
                self->mPeer->Update([&] { ++self->mPeer->connections; });
                self->mOpen = true;
                if (self->mPeer->options.onConnect) self->mPeer->options.onConnect(self);
                self->Read();
            });
        });
    }

    void Read() {
        auto self = this->shared_from_this();
        if (mPeer->options.slowReader) {
            mTimer.expires_after(std::chrono::milliseconds(1));
            // Stop cancels the timer, which still calls this handler; the read then fails on the
            // closed socket and leads to End.
            mTimer.async_wait([self](beast::error_code) { self->ReadNow(); });
        } else {
            ReadNow();
        }
    }

    void ReadNow() {
        auto self = this->shared_from_this();
        mWs.async_read(mBuffer, [self](beast::error_code ec, size_t) {
            // `closed` reports a completed close handshake, in contrast to a socket that was just
            // cut.
            if (ec) return self->End(ec == websocket::error::closed);
            WebSocketPeer::Message m{beast::buffers_to_string(self->mBuffer.data()), self->mWs.got_text()};
            // Without this the next message would be appended to the old one.
            self->mBuffer.consume(self->mBuffer.size());
            self->mPeer->Update([&] { self->mPeer->received.push_back(m); });
            // A message handler takes the place of the echo; the message is recorded in either
            // case.
            if (self->mPeer->options.onMessage) self->mPeer->options.onMessage(self, m);
            else if (self->mPeer->options.echo) self->Push({Item::Message, m.data, m.text});
            self->Read();
        });
    }

    // Starts the front item and leaves it in the queue until `done`, because the write refers to
    // its bytes; adding to the back of a deque does not move it. A failed write discards
    // everything still queued.
    void WriteNext() {
        mWriting = true;
        auto self = this->shared_from_this();
        Item& item = mWrites.front();
        auto done = [self](beast::error_code ec, size_t = 0) {
            self->mWrites.pop_front();
            if (ec) {
                self->mWrites.clear();
                self->mWriting = false;
                return;
            }
            if (self->mWrites.empty()) self->mWriting = false;
            else self->WriteNext();
        };
        switch (item.kind) {
            case Item::Message:
                mWs.text(item.text);
                mWs.async_write(asio::buffer(item.data), done);
                break;
            case Item::Raw:
                // Goes round the WebSocket layer, so the bytes reach the client unframed and
                // unchecked; with TLS they are still encrypted.
                asio::async_write(mWs.next_layer(), asio::buffer(item.data), done);
                break;
            case Item::Close:
                mWs.async_close(websocket::close_code::normal, [done](beast::error_code ec) { done(ec); });
                break;
            case Item::Drop: {
                beast::error_code ignored;
                beast::get_lowest_layer(mWs).shutdown(tcp::socket::shutdown_both, ignored);
                beast::get_lowest_layer(mWs).close(ignored);
                // Posted so that `done` does not remove the item while it is still in use here.
                // The error makes it empty the queue, as nothing can follow a drop.
                asio::post(mPeer->context, [done] { done(asio::error::operation_aborted); });
                break;
            }
        }
    }

    // Takes effect once, however many handlers fail. onEnd is called only for a session that got
    // through the upgrade, and before the counter rises, so a test woken by WaitEnded knows that
    // onEnd has returned.
    void End(bool byClient) {
        if (mEnded) return;
        mEnded = true;
        if (mOpen && mPeer->options.onEnd) mPeer->options.onEnd(this->shared_from_this());
        mPeer->Update([&] {
            ++mPeer->ended;
            if (byClient) ++mPeer->closedByClient;
        });
    }

    std::shared_ptr<WebSocketPeer::Impl> mPeer;
    websocket::stream<Stream> mWs;
    asio::steady_timer mTimer;
    beast::flat_buffer mBuffer;
    http::request<http::string_body> mRequest;
    std::deque<Item> mWrites;
    std::string mTarget;
    bool mWriting = false;
    bool mEnded = false;
    bool mOpen = false;
};

}  // namespace

// Keeps one accept pending and starts the next after each socket. Closing the acceptor gives an
// error, which ends the chain.
void WebSocketPeer::Impl::Accept() {
    auto self = shared_from_this();
    acceptor.async_accept([self](beast::error_code ec, tcp::socket socket) {
        if (ec) return;
        socket.set_option(tcp::no_delay(true), ec);
        if (self->ssl) {
            auto s = std::make_shared<Session<asio::ssl::stream<tcp::socket>>>(self, std::move(socket), *self->ssl);
            self->sessions.push_back(s);
            s->Start();
        } else {
            auto s = std::make_shared<Session<tcp::socket>>(self, std::move(socket));
            self->sessions.push_back(s);
            s->Start();
        }
        self->Accept();
    });
}

WebSocketPeer::WebSocketPeer() : WebSocketPeer(Options{}) {}

WebSocketPeer::WebSocketPeer(Options options) : mImpl(std::make_shared<Impl>()) {
    mImpl->options = std::move(options);
    if (!mImpl->options.certFile.empty()) {
        mImpl->ssl = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        // These two throw if a file cannot be used, so the constructor fails before any thread
        // exists.
        mImpl->ssl->use_certificate_chain_file(mImpl->options.certFile.string());
        mImpl->ssl->use_private_key_file(mImpl->options.keyFile.string(), asio::ssl::context::pem);
    }
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    mImpl->acceptor.open(ep.protocol());
    mImpl->acceptor.set_option(tcp::acceptor::reuse_address(true));
    mImpl->acceptor.bind(ep);
    mImpl->acceptor.listen();
    // Must come before the thread starts: run() returns at once when the context has no work.
    mImpl->Accept();
    mImpl->thread = std::thread([impl = mImpl.get()] { impl->context.run(); });
}

// The acceptor and the sessions belong to the peer thread, so they are closed there. With nothing
// left pending run() returns and the join completes.
WebSocketPeer::~WebSocketPeer() {
    asio::post(mImpl->context, [impl = mImpl.get()] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        for (auto& w : impl->sessions)
            if (auto s = w.lock()) s->Stop();
    });
    mImpl->thread.join();
}

std::uint16_t WebSocketPeer::Port() const { return mImpl->acceptor.local_endpoint().port(); }

std::string WebSocketPeer::Url(const std::string& host) const {
    return std::string(mImpl->ssl ? "wss://" : "ws://") + host + ":" + std::to_string(Port()) + "/";
}

std::vector<WebSocketPeer::Message> WebSocketPeer::Received() const {
    std::lock_guard lock(mImpl->mutex);
    return mImpl->received;
}

bool WebSocketPeer::WaitMessages(size_t n, std::chrono::milliseconds timeout) const {
    return mImpl->Wait(timeout, [&] { return mImpl->received.size() >= n; });
}

size_t WebSocketPeer::Connections() const {
    std::lock_guard lock(mImpl->mutex);
    return mImpl->connections;
}

bool WebSocketPeer::WaitConnections(size_t n, std::chrono::milliseconds timeout) const {
    return mImpl->Wait(timeout, [&] { return mImpl->connections >= n; });
}

size_t WebSocketPeer::Ended() const {
    std::lock_guard lock(mImpl->mutex);
    return mImpl->ended;
}

size_t WebSocketPeer::ClosedByClient() const {
    std::lock_guard lock(mImpl->mutex);
    return mImpl->closedByClient;
}

// Counts failed and refused handshakes too, so the number can exceed Connections.
bool WebSocketPeer::WaitEnded(size_t n, std::chrono::milliseconds timeout) const {
    return mImpl->Wait(timeout, [&] { return mImpl->ended >= n; });
}

std::string WebSocketPeer::LastTarget() const {
    std::lock_guard lock(mImpl->mutex);
    return mImpl->lastTarget;
}

namespace {
// Searches from the newest session back to the first that still exists. The item is discarded if
// there is none.
void PushToLatest(const std::shared_ptr<WebSocketPeer::Impl>& impl, Item item) {
    asio::post(impl->context, [impl, item = std::move(item)]() mutable {
        for (auto it = impl->sessions.rbegin(); it != impl->sessions.rend(); ++it)
            if (auto s = it->lock()) return s->Push(std::move(item));
    });
}
}  // namespace

void WebSocketPeer::Send(std::string data, bool text) { PushToLatest(mImpl, {Item::Message, std::move(data), text}); }
void WebSocketPeer::SendClose() { PushToLatest(mImpl, {Item::Close, {}, false}); }
void WebSocketPeer::Drop() { PushToLatest(mImpl, {Item::Drop, {}, false}); }
void WebSocketPeer::SendRaw(std::string bytes) { PushToLatest(mImpl, {Item::Raw, std::move(bytes), false}); }

// Builds a frame by hand, unmasked as a server's frames are. The length takes the shortest form: 5
// is the byte 05; 300 is 126, then 01 2C; 70000 is 127, then 00 00 00 00 00 01 11 70.
std::string WebSocketPeer::Frame(std::uint8_t firstByte, const std::string& payload) {
    std::string f(1, static_cast<char>(firstByte));
    const std::uint64_t n = payload.size();
    if (n < 126) {
        f += static_cast<char>(n);
    } else if (n <= 0xFFFF) {
        f += static_cast<char>(126);
        f += static_cast<char>(n >> 8);
        f += static_cast<char>(n & 0xFF);
    } else {
        f += static_cast<char>(127);
        for (int i = 7; i >= 0; --i) f += static_cast<char>((n >> (8 * i)) & 0xFF);
    }
    return f + payload;
}

// 0x83 is a final frame with opcode 3, which the WebSocket standard reserves.
std::string WebSocketPeer::BadOpcodeFrame() { return Frame(0x83, "x"); }

std::string WebSocketPeer::BadLengthFrame() {
    // A binary frame announcing a 64-bit length whose top bit is set, which the standard forbids.
    // The sizes are given because the zero bytes would otherwise cut the literal short.
    std::string f("\x82\x7F", 2);
    f += std::string("\x80\x00\x00\x00\x00\x00\x00\x01", 8);
    return f;
}

// C3 opens a two-byte character but 28 cannot continue it, and FF never occurs in UTF-8.
std::string WebSocketPeer::InvalidUtf8TextFrame() { return Frame(0x81, "ok \xC3\x28 \xFF"); }

// The whole payload is really sent, so the frame is valid and only its size can be objected to.
std::string WebSocketPeer::OversizedFrame(size_t payload) { return Frame(0x82, std::string(payload, 'z')); }

}  // namespace TestSupport::Peers
