#pragma once
// Storage for many small objects of a result in a few allocations; elements never move once placed,
// so pointers to them stay valid while the store grows.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace Tarvik::Database {

template <class T>
class ChunkStore {
public:
    static constexpr size_t sFirstChunk = 8;
    static constexpr size_t sMaxChunk = 256;

    bool HasRoom(size_t n) const { return !mChunks.empty() && mChunks.back().capacity() - mChunks.back().size() >= n; }
    // Makes room for n elements in one chunk: the next n Emplace calls place them contiguously.
    // Returns false when a new chunk was started.
    bool Prepare(size_t n) {
        if (HasRoom(n)) return true;
        mChunks.emplace_back();
        mChunks.back().reserve(std::max(n, mNext));
        mNext = std::min(mNext * 2, sMaxChunk);
        return false;
    }
    // Only after Prepare made room.
    template <class... Args>
    T& Emplace(Args&&... args) {
        return mChunks.back().emplace_back(std::forward<Args>(args)...);
    }

private:
    std::vector<std::vector<T>> mChunks;
    size_t mNext = sFirstChunk;
};

}  // namespace Tarvik::Database
