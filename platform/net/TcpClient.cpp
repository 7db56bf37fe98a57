/*
 * Keeps the socket, resolver and write queue in a shared Impl that is worked on by the I/O thread,
 * while the public methods post work to it and return at once. A connect runs resolve, connect,
 * onConnect and then a loop of reads, each started after the previous onReceive has returned.
 * Handlers hold the Impl, so it outlives the client until the last one has run. The atomic
 * connected flag is the state that callers read directly, and the delivery lock separates
 * completions from the destructor.
 */
#include "platform/net/TcpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/net/IoThread.h"

namespace Engine::Net {
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Reduces Asio's codes to the kinds callers know; a code without its own kind becomes the general
// SocketError. A name that exists but has no address (no_data) counts as HostNotFound, like an
// unknown name.
SocketError MapError(const boost::system::error_code& ec) {
    namespace e = asio::error;
    if (!ec) return SocketError::Success;
    if (ec == e::connection_refused) return SocketError::ConnectionRefused;
    if (ec == e::timed_out) return SocketError::TimedOut;
    if (ec == e::host_not_found || ec == e::no_data) return SocketError::HostNotFound;
    if (ec == e::host_not_found_try_again) return SocketError::TryAgain;
    if (ec == e::connection_reset) return SocketError::ConnectionReset;
    if (ec == e::network_unreachable) return SocketError::NetworkUnreachable;
    if (ec == e::host_unreachable) return SocketError::HostUnreachable;
    if (ec == e::operation_aborted) return SocketError::OperationAborted;
    if (ec == e::broken_pipe || ec == e::shut_down) return SocketError::Shutdown;
    return SocketError::SocketError;
}

}  // namespace

struct TcpClient::Impl : std::enable_shared_from_this<Impl> {
    tcp::socket socket{IoThread::Context()};
    tcp::resolver resolver{IoThread::Context()};
    std::atomic<bool> connected{false};
    // Completions are called under this lock, so none runs once the owner has let go.
    std::mutex deliverMutex;
    // Read and written under deliverMutex; once true, it stays true.
    bool dropped = false;
    // I/O thread only.
    std::deque<std::vector<std::uint8_t>> writes;
    bool writing = false;

    struct Receiver {
        std::shared_ptr<std::vector<std::uint8_t>> buffer;
        ReceiveFn done;
    };

    // Starts one read and, after a successful delivery, the next. End of stream is reported as
    // Success with 0 bytes and stops the loop, leaving connected set because the peer may have
    // closed just its sending side. Any other error clears connected before the callback sees it.
    void ReceiveNext(const std::shared_ptr<Receiver>& r) {
        auto self = shared_from_this();
        socket.async_read_some(asio::buffer(*r->buffer), [self, r](boost::system::error_code ec, size_t n) {
            if (ec == asio::error::eof) {
                self->Deliver([&] { r->done(SocketError::Success, 0); });
            } else if (ec) {
                self->connected = false;
                self->Deliver([&] { r->done(MapError(ec), 0); });
            } else {
                self->Deliver([&] { r->done(SocketError::Success, n); });
                self->ReceiveNext(r);
            }
        });
    }

    // The lock is held during the whole call, so a destructor on another thread waits for a
    // running completion to return before it marks the Impl as dropped.
    template <class Fn>
    void Deliver(Fn&& fn) {
        std::lock_guard lock(deliverMutex);
        if (!dropped) fn();
    }

    void WriteNext() {
        writing = true;
        auto self = shared_from_this();
        // The buffer refers to the front element's memory, so that element stays queued until the
        // write completes. Appending to a deque leaves references to its elements valid.
        asio::async_write(socket, asio::buffer(writes.front()), [self](boost::system::error_code ec, size_t) {
            self->writes.pop_front();
            if (ec) {
                // After a failed write the remaining queue is discarded; no callback reports this,
                // as Send has already returned.
                self->writes.clear();
                self->writing = false;
                return;
            }
            if (self->writes.empty()) self->writing = false;
            else self->WriteNext();
        });
    }
};

TcpClient::TcpClient() : mImpl(std::make_shared<Impl>()) {}

TcpClient::~TcpClient() {
    {
        std::lock_guard lock(mImpl->deliverMutex);
        mImpl->dropped = true;
    }
    mImpl->connected = false;
    // The socket and resolver are closed on the thread that uses them. The captured Impl keeps
    // them alive until then.
    asio::post(IoThread::Context(), [impl = mImpl] {
        boost::system::error_code ignored;
        impl->resolver.cancel();
        impl->socket.close(ignored);
    });
}

void TcpClient::Connect(const std::string& host, std::uint16_t port, std::shared_ptr<std::vector<std::uint8_t>> buffer,
                        ConnectFn onConnect, ReceiveFn onReceive) {
    auto receive = std::make_shared<Impl::Receiver>(Impl::Receiver{std::move(buffer), std::move(onReceive)});
    asio::post(IoThread::Context(), [impl = mImpl, host, port, onConnect = std::move(onConnect), receive]() mutable {
        impl->resolver.async_resolve(
            tcp::v4(), host, std::to_string(port),
            [impl, onConnect = std::move(onConnect), receive](boost::system::error_code ec,
                                                              tcp::resolver::results_type results) mutable {
                // A lookup that succeeds without addresses is treated as a missing host, so
                // onConnect gets an error.
                if (!ec && results.empty()) ec = asio::error::host_not_found;
                if (ec) {
                    impl->Deliver([&] { onConnect(MapError(ec)); });
                    return;
                }
                asio::async_connect(impl->socket, results,
                                    [impl, onConnect = std::move(onConnect), receive](boost::system::error_code cec,
                                                                                      const tcp::endpoint&) {
                                        // The flag is set before onConnect so that the callback
                                        // can already send. Reading starts after it returns, so
                                        // onReceive cannot come before onConnect.
                                        if (!cec) impl->connected = true;
                                        impl->Deliver([&] { onConnect(MapError(cec)); });
                                        if (!cec) impl->ReceiveNext(receive);
                                    });
            });
    });
}

// True means that the bytes were accepted for queuing, not that they were sent. They are copied
// here because the caller's memory may be gone when the posted work runs.
bool TcpClient::Send(const std::uint8_t* data, size_t size) {
    if (!mImpl->connected) return false;
    std::vector<std::uint8_t> copy(data, data + size);
    asio::post(IoThread::Context(), [impl = mImpl, copy = std::move(copy)]() mutable {
        // The socket may have been closed between the check in Send and this point.
        if (!impl->socket.is_open()) return;
        impl->writes.push_back(std::move(copy));
        if (!impl->writing) impl->WriteNext();
    });
    return true;
}

bool TcpClient::IsConnected() const { return mImpl->connected; }

void TcpClient::Shutdown() {
    // Cleared on the calling thread, so a Send right after this is refused without waiting for the
    // I/O thread.
    mImpl->connected = false;
    asio::post(IoThread::Context(), [impl = mImpl] {
        boost::system::error_code ignored;
        impl->resolver.cancel();
        impl->socket.shutdown(tcp::socket::shutdown_both, ignored);
    });
}

}  // namespace Engine::Net
