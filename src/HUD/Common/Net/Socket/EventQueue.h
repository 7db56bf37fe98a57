#pragma once
// Thread-safe FIFO of TCP events. Each connection pushes with its generation; pushes of an older connection
// than the current one are dropped.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "HUD/Common/Net/Socket/EventData.h"

namespace Net::Socket {

class EventQueue {
public:
    // Empties the queue and starts a new generation, which it returns.
    std::uint64_t NewGeneration() {
        std::lock_guard lock(mMutex);
        mItems.clear();
        return ++mGeneration;
    }
    void Push(std::uint64_t generation, EventData e) {
        std::lock_guard lock(mMutex);
        if (generation == mGeneration) mItems.push_back(std::move(e));
    }
    std::optional<EventData> TryPop() {
        std::lock_guard lock(mMutex);
        if (mItems.empty()) return std::nullopt;
        EventData e = std::move(mItems.front());
        mItems.pop_front();
        return e;
    }
    void Clear() {
        std::lock_guard lock(mMutex);
        mItems.clear();
    }

private:
    std::mutex mMutex;
    std::deque<EventData> mItems;
    std::uint64_t mGeneration = 0;
};

}  // namespace Net::Socket
