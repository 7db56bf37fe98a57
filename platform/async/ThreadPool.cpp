/*
 * Runs posted jobs on a fixed set of threads that share one queue, a mutex, a stop flag and a
 * count of running jobs. Post appends a job and wakes one worker; Run takes the oldest job and
 * executes it outside the lock, so jobs can post more jobs and run side by side. Exceptions are
 * logged and the worker carries on.
 */
#include "platform/async/ThreadPool.h"

#include <algorithm>

#include "platform/core/Debug.h"

namespace Engine {
namespace {
thread_local const ThreadPool* tWorkerOf = nullptr;
}

ThreadPool::ThreadPool(unsigned threads) {
    threads = std::max(1u, threads);
    for (unsigned i = 0; i < threads; ++i) mThreads.emplace_back([this] { Run(); });
}

// Workers return only once the queue is empty, so jobs already queued still run before the joins
// finish.
ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mMutex);
        mStop = true;
    }
    mCv.notify_all();
    for (auto& t : mThreads) t.join();
}

void ThreadPool::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mMutex);
        mJobs.push_back(std::move(job));
    }
    mCv.notify_one();
}

// Must not be called from a job of this pool: that job is itself counted in mBusy, so the wait
// could not end.
void ThreadPool::WaitIdle() {
    std::unique_lock lock(mMutex);
    mIdleCv.wait(lock, [this] { return mJobs.empty() && mBusy == 0; });
}

bool ThreadPool::IsWorkerThread() const { return tWorkerOf == this; }

void ThreadPool::Run() {
    tWorkerOf = this;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mMutex);
            mCv.wait(lock, [this] { return mStop || !mJobs.empty(); });
            if (mJobs.empty()) return;  // stopping
            job = std::move(mJobs.front());
            mJobs.pop_front();
            // Counted under the same lock as the pop, so WaitIdle cannot see an empty queue and
            // miss this job.
            ++mBusy;
        }
        try {
            job();
        } catch (const std::exception& e) {
            Debug::LogException(e);
        } catch (...) {
            Debug::LogException(std::current_exception());
        }
        {
            std::lock_guard lock(mMutex);
            --mBusy;
            if (mJobs.empty() && mBusy == 0) mIdleCv.notify_all();
        }
    }
}

ThreadPool& ThreadPool::Default() {
    // hardware_concurrency may return 0 when the count is unknown; the clamp then gives 2 threads.
    static ThreadPool pool(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    return pool;
}

}  // namespace Engine
