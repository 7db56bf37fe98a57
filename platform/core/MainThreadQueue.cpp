/*
 * Takes the posted batch under the lock and runs it outside, so that callbacks can post without
 * deadlock.
 */
#include "platform/core/MainThreadQueue.h"

#include "platform/core/World.h"

namespace Engine {

size_t MainThreadQueue::Drain() {
    {
        std::lock_guard lock(mMutex);
        if (mItems.empty()) return 0;
        mRunning.swap(mItems);
    }
    size_t n = mRunning.size();
    for (auto& fn : mRunning) CallLogged(fn);
    mRunning.clear();
    return n;
}

}  // namespace Engine
