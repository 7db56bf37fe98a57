/*
 * Hands out slots under one mutex, either at once or through a queue of task sources that Release
 * completes oldest first.
 */
#include "platform/async/AsyncSemaphore.h"

namespace Engine {

Task<void> AsyncSemaphore::WaitAsync() {
    std::unique_lock lock(mMutex);
    if (mCount > 0 && mWaiters.empty()) {
        --mCount;
        return Task<void>::CompletedTask();
    }
    mWaiters.emplace_back();
    return mWaiters.back().task();
}

bool AsyncSemaphore::TryWait() {
    std::lock_guard lock(mMutex);
    if (mCount > 0 && mWaiters.empty()) {
        --mCount;
        return true;
    }
    return false;
}

void AsyncSemaphore::Release() {
    TaskCompletionSource<void> next;
    {
        std::lock_guard lock(mMutex);
        if (mWaiters.empty()) {
            ++mCount;
            return;
        }
        // mCount stays unchanged on a handover, so a TryWait in between cannot take the slot.
        next = std::move(mWaiters.front());
        mWaiters.pop_front();
    }
    // Completed outside the lock: on the main thread this resumes the waiter inline, and it may
    // use this semaphore again.
    next.TrySetResult();  // the slot passes straight to the waiter
}

int AsyncSemaphore::CurrentCount() const {
    std::lock_guard lock(mMutex);
    return mCount;
}

size_t AsyncSemaphore::WaiterCount() const {
    std::lock_guard lock(mMutex);
    return mWaiters.size();
}

}  // namespace Engine
