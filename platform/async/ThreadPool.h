#pragma once
// A fixed-size pool of worker threads.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine {

class ThreadPool {
public:
    explicit ThreadPool(unsigned threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void Post(std::function<void()> job);
    unsigned Size() const { return static_cast<unsigned>(mThreads.size()); }
    // Blocks until the queue is empty and no job is running.
    void WaitIdle();
    bool IsWorkerThread() const;

    // The shared pool (2 to 8 threads), created on first use.
    static ThreadPool& Default();

private:
    void Run();
    std::vector<std::thread> mThreads;
    std::deque<std::function<void()>> mJobs;
    std::mutex mMutex;
    std::condition_variable mCv, mIdleCv;
    unsigned mBusy = 0;
    bool mStop = false;
};

}  // namespace Engine
