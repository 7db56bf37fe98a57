#pragma once
// File logger that queues entries and appends them from a pool thread, at most 100 per 10 s of real time.
#include <atomic>
#include <deque>
#include <memory>
#include <string>

#include "BaseFrame/GameStarter/DebugSceneReference/Logger/CustomLogger.h"

namespace Tarvik {

class AsyncLogger : public CustomLogger {
public:
    static constexpr double kWriteInterval = 10.0;
    static constexpr int kEntriesPerWrite = 100;

    void OnLog(const std::string& condition, const std::string& stackTrace, Engine::LogType type) override;
    void Update() override;
    // Quit and destroy: waits for a running append, then writes every queued entry on this thread.
    void ForceWriteLog() override;

    size_t QueuedCount() const { return mQ.size(); }
    bool CanWrite() const { return mCanWrite->load(); }

private:
    // Up to `max` entries from the front of the queue, joined.
    std::string TakeEntries(size_t max);

    std::deque<std::string> mQ;
    // Shared with the pool thread, which may outlive the component.
    std::shared_ptr<std::atomic<bool>> mCanWrite = std::make_shared<std::atomic<bool>>(true);
    double mWriteTime = 0;
};

}  // namespace Tarvik
