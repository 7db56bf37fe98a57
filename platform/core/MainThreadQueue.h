#pragma once
// Work posted from any thread, run on the main thread once per frame.
#include <functional>
#include <mutex>
#include <vector>

namespace Engine {

class MainThreadQueue {
public:
    void Post(std::function<void()> fn) {
        std::lock_guard lock(mMutex);
        mItems.push_back(std::move(fn));
    }
    // Runs what was posted before the call; work posted meanwhile waits for the next drain.
    size_t Drain();
    size_t Pending() const {
        std::lock_guard lock(mMutex);
        return mItems.size();
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::function<void()>> mItems;
    std::vector<std::function<void()>> mRunning;
};

}  // namespace Engine
