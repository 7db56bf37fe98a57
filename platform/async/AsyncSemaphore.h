#pragma once
// An asynchronous semaphore (one slot by default); waiters are served in arrival order.
#include <deque>
#include <mutex>

#include "platform/async/Task.h"

namespace Engine {

class AsyncSemaphore {
public:
    explicit AsyncSemaphore(int initialCount = 1) : mCount(initialCount) {}

    // Completes when a slot is held by the caller.
    Task<void> WaitAsync();
    bool TryWait();
    // Gives the slot to the oldest waiter, or frees it.
    void Release();
    int CurrentCount() const;
    size_t WaiterCount() const;

private:
    mutable std::mutex mMutex;
    int mCount;
    std::deque<TaskCompletionSource<void>> mWaiters;
};

}  // namespace Engine
