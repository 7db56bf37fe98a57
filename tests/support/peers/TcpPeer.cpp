/*
 * Accepts TCP connections on one thread and serves each on a thread of its own, which reads until
 * the stream ends and appends to one buffer common to all connections. The mode picks what happens
 * besides reading. The test's calls run on other threads and meet these through mMutex and
 * mChanged: a change is made under the lock and then signalled, and the Wait calls test their
 * condition under it.
 */
#include "support/peers/TcpPeer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

namespace TestSupport::Peers {
namespace asio = boost::asio;
using asio::ip::tcp;

struct TcpPeer::Impl {
    asio::io_context context;
    tcp::acceptor acceptor{context};
};

struct TcpPeer::Conn {
    explicit Conn(asio::io_context& c) : socket(c) {}
    tcp::socket socket;
    // Keeps an echo from the serving thread and a Write from the test from mixing their bytes on
    // one socket.
    std::mutex writeMutex;
};

TcpPeer::TcpPeer(Mode mode) : mMode(mode), mImpl(std::make_unique<Impl>()) {
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    mImpl->acceptor.open(ep.protocol());
    mImpl->acceptor.set_option(tcp::acceptor::reuse_address(true));
    mImpl->acceptor.bind(ep);
    mImpl->acceptor.listen();
    // Binding to port 0 lets the system choose, so the real port is known only after bind.
    mPort = mImpl->acceptor.local_endpoint().port();
    mAcceptor = std::thread([this] { AcceptLoop(); });
}

// The accept thread is joined before mThreads is walked, since it is the one that appends to it.
// The shutdowns end the blocking reads, so the serving threads can finish.
TcpPeer::~TcpPeer() {
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
        for (auto& c : mConns) {
            boost::system::error_code ignored;
            c->socket.shutdown(tcp::socket::shutdown_both, ignored);
        }
    }
    boost::system::error_code ignored;
    // Unblocks accept().
    ::shutdown(mImpl->acceptor.native_handle(), SHUT_RDWR);
    mAcceptor.join();
    for (auto& t : mThreads) t.join();
    mImpl->acceptor.close(ignored);
}

void TcpPeer::AcceptLoop() {
    for (;;) {
        auto conn = std::make_shared<Conn>(mImpl->context);
        boost::system::error_code ec;
        mImpl->acceptor.accept(conn->socket, ec);
        std::lock_guard lock(mMutex);
        // Tested under the lock the destructor sets it in: a connection is either listed in time
        // to be shut down there, or let go here without a thread.
        if (ec || mStopping) return;
        conn->socket.set_option(tcp::no_delay(true), ec);
        mConns.push_back(conn);
        mThreads.emplace_back([this, conn] { Serve(conn); });
        mChanged.notify_all();
    }
}

void TcpPeer::Serve(std::shared_ptr<Conn> conn) {
    boost::system::error_code ec;
    if (mMode == Mode::Drop) {
        conn->socket.shutdown(tcp::socket::shutdown_both, ec);
        return;
    }
    if (mMode == Mode::HalfClose) conn->socket.shutdown(tcp::socket::shutdown_send, ec);
    std::vector<char> buffer(mMode == Mode::SlowReader ? 4096 : 65536);
    for (;;) {
        const size_t n = conn->socket.read_some(asio::buffer(buffer), ec);
        if (ec) {
            std::lock_guard lock(mMutex);
            ++mEnded;
            mChanged.notify_all();
            return;
        }
        {
            // Recorded before the echo goes out, so a client that has its echo back finds the
            // bytes in Received.
            std::lock_guard lock(mMutex);
            mReceived.append(buffer.data(), n);
            mChanged.notify_all();
        }
        if (mMode == Mode::Echo) {
            std::lock_guard lock(conn->writeMutex);
            asio::write(conn->socket, asio::buffer(buffer.data(), n), ec);
        }
        if (mMode == Mode::SlowReader) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string TcpPeer::Received() const {
    std::lock_guard lock(mMutex);
    return mReceived;
}

bool TcpPeer::WaitReceived(size_t bytes, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mMutex);
    // Counts the bytes of all connections together; returns at once if they are there already, and
    // false on timeout.
    return mChanged.wait_for(lock, timeout, [&] { return mReceived.size() >= bytes; });
}

size_t TcpPeer::Connections() const {
    std::lock_guard lock(mMutex);
    return mConns.size();
}

bool TcpPeer::WaitConnections(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] { return mConns.size() >= n; });
}

bool TcpPeer::WaitEnded(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] { return mEnded >= n; });
}

std::shared_ptr<TcpPeer::Conn> TcpPeer::Latest() const {
    std::lock_guard lock(mMutex);
    return mConns.empty() ? nullptr : mConns.back();
}

void TcpPeer::Write(const std::string& bytes) {
    // A client can be connected before this side has accepted it.
    WaitConnections(1);
    // Still null if the wait above timed out; then nothing is written.
    if (auto c = Latest()) {
        std::lock_guard lock(c->writeMutex);
        boost::system::error_code ec;
        asio::write(c->socket, asio::buffer(bytes), ec);
    }
}

void TcpPeer::HalfClose() {
    if (auto c = Latest()) {
        boost::system::error_code ec;
        c->socket.shutdown(tcp::socket::shutdown_send, ec);
    }
}

void TcpPeer::Drop() {
    if (auto c = Latest()) {
        boost::system::error_code ec;
        c->socket.shutdown(tcp::socket::shutdown_both, ec);
    }
}

}  // namespace TestSupport::Peers
