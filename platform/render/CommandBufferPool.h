#pragma once
// Command buffers to borrow and give back: Get hands out a cleared pooled buffer named as asked.
#include <memory>
#include <string>

#include "platform/render/CommandBuffer.h"

namespace Engine {

class CommandBufferPool {
public:
    static std::shared_ptr<CommandBuffer> Get(const std::string& name = "");
    // Clears the buffer and keeps it for a later Get (null: nothing).
    static void Release(const std::shared_ptr<CommandBuffer>& cb);
    static int pooledCount();
};

}  // namespace Engine
