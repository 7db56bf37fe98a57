#pragma once
// HTTP(S) client over libcurl multi. Transfers run on one worker thread; completion and progress callbacks are
// delivered through the poster (the world's main-thread queue by default). Only http and https are allowed,
// redirects included; certificate validation is always on.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/net/HttpRequest.h"

namespace Engine {
class World;
}

namespace Engine::Net {

class HttpClient {
public:
    using Poster = std::function<void(std::function<void()>)>;
    using CompleteFn = std::function<void(HttpResponse)>;
    using ProgressFn = std::function<void(const HttpProgress&)>;

    // poster null: delivered in the Update step of World::Current() (at construction).
    explicit HttpClient(Poster poster = nullptr);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A CA file trusted in addition to the system store (tests with their own CA). Process-wide.
    static void SetCaFile(std::string path);
    static std::string CaFile();

    // Queues a transfer; onComplete runs exactly once (also on cancel, with error "cancelled") unless the
    // client is destroyed first. Progress runs at most once per delivered batch, with the latest values.
    std::uint64_t Send(HttpRequest request, CompleteFn onComplete, ProgressFn onProgress = nullptr);
    // Sends and waits; the completion runs on the calling thread, never through a poster, so the main thread
    // may block on it too.
    static HttpResponse SendBlocking(HttpRequest request);
    void Cancel(std::uint64_t id);
    void CancelAll();
    size_t ActiveCount() const;

private:
    struct Transfer;
    void Run();
    void StartPending();
    void Finish(const std::shared_ptr<Transfer>& t, int curlCode);
    void DeliverProgress(const std::shared_ptr<Transfer>& t);

    Poster mPoster;
    World* mWorld = nullptr;
    unsigned long long mWorldSerial = 0;
    int mHook = 0;
    std::mutex mInboxMutex;
    std::vector<std::function<void()>> mInbox;
    mutable std::mutex mMutex;
    std::vector<std::shared_ptr<Transfer>> mPending;
    std::vector<std::uint64_t> mCancels;
    std::unordered_map<std::uint64_t, std::shared_ptr<Transfer>> mActive;  // worker only
    std::atomic<size_t> mCount{0};
    std::uint64_t mNextId = 1;
    void* mMulti = nullptr;
    std::atomic<bool> mStop{false};
    std::shared_ptr<std::atomic<bool>> mAlive;
    std::thread mWorker;
};

}  // namespace Engine::Net
