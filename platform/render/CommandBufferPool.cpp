/*
 * Lends command buffers from one static list, most recently returned first, and makes a new one
 * only when the list is empty. Buffers are cleared on return, not on loan.
 */
#include "platform/render/CommandBufferPool.h"

#include <algorithm>
#include <vector>

namespace Engine {
namespace {

std::vector<std::shared_ptr<CommandBuffer>>& Free() {
    static std::vector<std::shared_ptr<CommandBuffer>> v;
    return v;
}

}  // namespace

std::shared_ptr<CommandBuffer> CommandBufferPool::Get(const std::string& name) {
    auto& free = Free();
    std::shared_ptr<CommandBuffer> cb;
    if (free.empty()) {
        cb = std::make_shared<CommandBuffer>();
    } else {
        cb = std::move(free.back());
        free.pop_back();
    }
    cb->name = name;
    return cb;
}

void CommandBufferPool::Release(const std::shared_ptr<CommandBuffer>& cb) {
    if (!cb) return;
    auto& free = Free();
    // A buffer returned twice is stored once; otherwise two later Get calls would share it.
    if (std::find(free.begin(), free.end(), cb) != free.end()) return;
    cb->Clear();
    free.push_back(cb);
}

int CommandBufferPool::pooledCount() { return static_cast<int>(Free().size()); }

}  // namespace Engine
