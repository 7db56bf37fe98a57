#pragma once
// A static file server on 127.0.0.1 for a content tree, with a per-path fault table and a request log.
// Used by `hub serve` and, in-process, by tests.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace Engine::Net {

struct ContentFault {
    int status = 0;                  // answer this status with an empty body (e.g. 404, 500)
    double delaySeconds = 0;         // wait before answering
    std::int64_t stallAfterBytes = -1;  // send this many body bytes, then stall
    double stallSeconds = 3600;      // how long a stall lasts before the connection is dropped
    bool corrupt = false;            // flip one byte of the body (same size)
    int failFirst = 0;               // answer 500 to the first N requests, then serve normally
};

// Hostile answers of the fault table: what a broken or malicious server sends instead of the file.
struct ContentReply {
    std::string redirectTo;          // answer 302 with this Location (another host, another scheme...)
    bool endless = false;            // a body without end (chunked), until the client gives up
    std::optional<std::string> body; // answer 200 with these bytes instead of the file's

    static ContentReply Redirect(std::string location) {
        ContentReply r;
        r.redirectTo = std::move(location);
        return r;
    }
    static ContentReply Endless() {
        ContentReply r;
        r.endless = true;
        return r;
    }
    static ContentReply Body(std::string bytes) {
        ContentReply r;
        r.body = std::move(bytes);
        return r;
    }
};

struct ContentRequestLog {
    std::string method, path, query;
    std::string range;  // the Range header, if any
    int status = 0;
};

class ContentServer {
public:
    explicit ContentServer(std::filesystem::path root);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Binds 127.0.0.1:port (0 = any free port) and serves on a thread. False when the port cannot be bound.
    bool Start(int port = 0);
    void Stop();
    int port() const { return mPort; }
    // "http://127.0.0.1:{port}"
    std::string BaseUrl() const;
    const std::filesystem::path& root() const { return mRoot; }

    // Faults by URL path ("/android/Default/1.0.0.0/Default.version"); a path ending in "*" matches a prefix.
    void SetFault(const std::string& path, ContentFault fault);
    void SetFault(const std::string& path, ContentReply reply);
    void ClearFaults();
    // Called on the server thread for each request, after its answer is chosen.
    void SetLogger(std::function<void(const ContentRequestLog&)> fn);

    std::vector<ContentRequestLog> Log() const;
    void ClearLog();
    int CountRequests(const std::string& path) const;
    int PeakConcurrency() const { return mPeak.load(); }

private:
    struct FaultState {
        ContentFault fault;
        int served = 0;
        ContentReply reply;
    };
    bool TakeFault(const std::string& path, ContentFault& out, ContentReply* reply = nullptr);
    void Record(ContentRequestLog entry);

    std::filesystem::path mRoot;
    std::unique_ptr<httplib::Server> mServer;
    std::thread mThread;
    int mPort = 0;
    mutable std::mutex mMutex;
    std::map<std::string, FaultState> mFaults;
    std::vector<ContentRequestLog> mLog;
    std::function<void(const ContentRequestLog&)> mLogger;
    std::atomic<int> mActive{0}, mPeak{0};
    std::shared_ptr<std::atomic<bool>> mStopping;
};

}  // namespace Engine::Net
