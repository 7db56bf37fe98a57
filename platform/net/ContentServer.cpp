/*
 * Serves the files under a root folder over HTTP on the loopback address, and can delay, fail, cut
 * short, corrupt or replace the reply for chosen paths. Start binds a port and runs the server on
 * its own thread. Each request takes its fault, is logged, and is then answered from the fault or
 * from disk by pool threads. Faults, log and logger are guarded by mMutex, and the request
 * counters are atomic. A shared stop flag lets Stop end waiting or streaming replies.
 */
#include "platform/net/ContentServer.h"

#include <httplib.h>

#include <chrono>
#include <fstream>

namespace Engine::Net {
namespace {

// URL path to a file under root; empty when the path could leave the root or names no regular file.
std::filesystem::path MapPath(const std::filesystem::path& root, const std::string& urlPath) {
    // Each segment is then checked by itself: "/a//b/./c" maps to a/b/c, "/a/../b" is refused, and
    // "/" gives nothing because no segment remains.
    if (urlPath.empty() || urlPath[0] != '/' || urlPath.find('\0') != std::string::npos) return {};
    std::filesystem::path rel;
    size_t start = 1;
    while (start <= urlPath.size()) {
        size_t end = urlPath.find('/', start);
        if (end == std::string::npos) end = urlPath.size();
        std::string seg = urlPath.substr(start, end - start);
        if (seg == "..") return {};
        if (!seg.empty() && seg != ".") rel /= seg;
        start = end + 1;
    }
    if (rel.empty()) return {};
    std::filesystem::path full = root / rel;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) return {};
    return full;
}

// Sleeps in 5 ms steps so that Stop is not held up for the whole delay.
void SleepWhile(double seconds, const std::atomic<bool>& stopping) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!stopping.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

ContentServer::ContentServer(std::filesystem::path root)
    : mRoot(std::move(root)), mStopping(std::make_shared<std::atomic<bool>>(false)) {}

// The handler and the listening thread use this object, so they must end before its members go.
ContentServer::~ContentServer() { Stop(); }

std::string ContentServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort); }

void ContentServer::SetFault(const std::string& path, ContentFault fault) {
    std::lock_guard lock(mMutex);
    // Replaces any fault or canned reply already set for the path and restarts its count of served
    // requests.
    mFaults[path] = FaultState{fault, 0, {}};
}

void ContentServer::SetFault(const std::string& path, ContentReply reply) {
    std::lock_guard lock(mMutex);
    mFaults[path] = FaultState{ContentFault{}, 0, std::move(reply)};
}

void ContentServer::ClearFaults() {
    std::lock_guard lock(mMutex);
    mFaults.clear();
}

void ContentServer::SetLogger(std::function<void(const ContentRequestLog&)> fn) {
    std::lock_guard lock(mMutex);
    mLogger = std::move(fn);
}

std::vector<ContentRequestLog> ContentServer::Log() const {
    std::lock_guard lock(mMutex);
    return mLog;
}

void ContentServer::ClearLog() {
    std::lock_guard lock(mMutex);
    mLog.clear();
    // Requests still running belong to the new peak, so it restarts from their number and not from
    // 0.
    mPeak.store(mActive.load());
}

int ContentServer::CountRequests(const std::string& path) const {
    std::lock_guard lock(mMutex);
    int n = 0;
    for (const auto& e : mLog) n += e.path == path;
    return n;
}

bool ContentServer::TakeFault(const std::string& path, ContentFault& out, ContentReply* reply) {
    std::lock_guard lock(mMutex);
    auto it = mFaults.find(path);
    if (it == mFaults.end()) {
        for (auto f = mFaults.begin(); f != mFaults.end(); ++f) {
            const std::string& k = f->first;
            if (!k.empty() && k.back() == '*' && path.compare(0, k.size() - 1, k, 0, k.size() - 1) == 0) {
                it = f;
                break;
            }
        }
    }
    if (it == mFaults.end()) return false;
    out = it->second.fault;
    if (reply) *reply = it->second.reply;
    // With failFirst = 2, the requests that find served at 0 and 1 get status 500; from the third
    // on, the fault is cleared and the file is served normally.
    if (out.failFirst > 0) {
        if (it->second.served < out.failFirst) out.status = 500;
        else out = ContentFault{};
    }
    ++it->second.served;
    return true;
}

void ContentServer::Record(ContentRequestLog entry) {
    std::function<void(const ContentRequestLog&)> logger;
    {
        std::lock_guard lock(mMutex);
        mLog.push_back(entry);
        // The logger is copied and called outside the lock, so it may call Log or SetLogger
        // itself. Several pool threads can be in it at once.
        logger = mLogger;
    }
    if (logger) logger(entry);
}

bool ContentServer::Start(int port) {
    Stop();
    // Stop leaves the old flag set, so each run gets its own. Faults and log carry over from the
    // previous run.
    mStopping = std::make_shared<std::atomic<bool>>(false);
    mServer = std::make_unique<httplib::Server>();
    // A connection holds its worker while a reply is delayed or stalled, so the pool must be
    // larger than the number of such replies at once.
    mServer->new_task_queue = [] { return new httplib::ThreadPool(24); };
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        const int now = ++mActive;
        // Raises the peak without a lock. A failed exchange reloads peak: with now = 5, the loop
        // retries if another thread stored 4 and ends if it stored 6.
        for (int peak = mPeak.load(); now > peak && !mPeak.compare_exchange_weak(peak, now);) {
        }
        // Every return path below runs this once. For file bodies httplib calls it when the
        // response is released, so a download counts as active until then.
        auto done = [this](bool) { --mActive; };
        std::string query;
        for (const auto& [k, v] : req.params) query += (query.empty() ? "" : "&") + k + (v.empty() ? "" : "=" + v);
        ContentRequestLog entry{req.method, req.path, query, {}, 200};
        ContentFault fault;
        ContentReply reply;
        const bool faulted = TakeFault(req.path, fault, &reply);
        // The body callbacks run after this handler has returned, so they share ownership of the
        // flag.
        auto stopping = mStopping;
        if (faulted && fault.delaySeconds > 0) SleepWhile(fault.delaySeconds, *stopping);
        if (faulted && (!reply.redirectTo.empty() || reply.endless || reply.body)) {
            if (!reply.redirectTo.empty()) {
                res.status = entry.status = 302;
                res.set_header("Location", reply.redirectTo);
            } else if (reply.body) {
                res.set_content(*reply.body, "application/octet-stream");
            } else {
                res.set_chunked_content_provider("application/octet-stream", [stopping](size_t, httplib::DataSink& sink) {
                    static const std::string chunk(64 * 1024, 'x');
                    return !stopping->load() && sink.write(chunk.data(), chunk.size());
                });
            }
            Record(entry);
            done(true);
            return;
        }
        std::filesystem::path file = MapPath(mRoot, req.path);
        if (faulted && fault.status != 0) {
            res.status = fault.status;
        } else if (file.empty()) {
            res.status = 404;
        }
        // -1 is the status httplib gives a response before one is set; here it means the file is
        // to be served.
        if (res.status != -1 && res.status != 200) {
            entry.status = res.status;
            res.set_content("", "text/plain");
            Record(entry);
            done(true);
            return;
        }
        std::error_code ec;
        const size_t size = static_cast<size_t>(std::filesystem::file_size(file, ec));
        // Status left unset: the server answers 206 itself for a Range request.
        entry.range = req.get_header_value("Range");
        Record(entry);
        if (req.method == "HEAD") {
            // httplib sends HEAD requests to Get handlers too. No body is set for them, so the
            // length is given by hand.
            res.set_header("Content-Length", std::to_string(size));
            done(true);
            return;
        }
        if (size == 0) {  // a provider of length 0 would send no Content-Length
            res.set_content("", "application/octet-stream");
            done(true);
            return;
        }
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
        // Counts the bytes sent in this response across callback calls, not the file position, so
        // a range request stalls after the same amount as a full one.
        auto sent = std::make_shared<std::int64_t>(0);
        res.set_content_provider(
            size, "application/octet-stream",
            [in, sent, fault, faulted, size, stopping](size_t offset, size_t length, httplib::DataSink& sink) {
                std::vector<char> buf(std::min<size_t>(length, 64 * 1024));
                size_t n = buf.size();
                if (faulted && fault.stallAfterBytes >= 0) {
                    if (*sent >= fault.stallAfterBytes) {
                        SleepWhile(fault.stallSeconds, *stopping);
                        return false;  // drop the connection
                    }
                    // With stallAfterBytes = 100000 and a larger file, the calls send 65536 and
                    // then 34464 bytes; the next one waits and drops the connection.
                    n = std::min<size_t>(n, static_cast<size_t>(fault.stallAfterBytes - *sent));
                }
                in->seekg(static_cast<std::streamoff>(offset));
                in->read(buf.data(), static_cast<std::streamsize>(n));
                if (in->gcount() != static_cast<std::streamsize>(n)) return false;
                if (faulted && fault.corrupt) {
                    // Changes one byte at the middle of the file, and only in the chunk that holds
                    // it: in a 10-byte file, byte 5. The length stays right, and a range that
                    // misses the byte arrives intact.
                    const size_t mid = size / 2;
                    if (mid >= offset && mid < offset + n) buf[mid - offset] ^= 0x5A;
                }
                *sent += static_cast<std::int64_t>(n);
                return sink.write(buf.data(), n);
            },
            done);
    };
    mServer->Get(".*", handler);
    mServer->set_keep_alive_max_count(100);
    mServer->set_keep_alive_timeout(1);  // bounds how long Stop waits for idle kept-alive connections
    mServer->set_tcp_nodelay(true);
    mPort = port == 0 ? mServer->bind_to_any_port("127.0.0.1") : (mServer->bind_to_port("127.0.0.1", port) ? port : -1);
    if (mPort <= 0) {
        // Without a server object a later Stop returns at once.
        mServer.reset();
        mPort = 0;
        return false;
    }
    mThread = std::thread([this] { mServer->listen_after_bind(); });
    // A stop before the loop runs would be lost: wait until it does.
    while (!mServer->is_running()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return true;
}

// Does nothing when not started. The flag is set first so that sleeping and endless replies
// finish; the server is destroyed only after the thread that runs its loop has joined.
void ContentServer::Stop() {
    if (!mServer) return;
    mStopping->store(true);
    mServer->stop();
    if (mThread.joinable()) mThread.join();
    mServer.reset();
}

}  // namespace Engine::Net
