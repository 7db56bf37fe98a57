/*
 * Queues log entries in memory and hands them in batches to a thread pool, with a shared flag
 * ensuring that Update starts no append while another is running.
 */
#include "BaseFrame/GameStarter/DebugSceneReference/Logger/AsyncLogger.h"

#include <exception>

#include "platform/async/ThreadPool.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"

namespace Tarvik {

void AsyncLogger::OnLog(const std::string& condition, const std::string& stackTrace, Engine::LogType type) {
    if (type == Engine::LogType::Warning) return;
    mQ.push_back(FormatEntry(condition, stackTrace, type));
}

std::string AsyncLogger::TakeEntries(size_t max) {
    std::string text;
    for (size_t i = 0; i < max && !mQ.empty(); ++i) {
        text += mQ.front();
        mQ.pop_front();
    }
    return text;
}

void AsyncLogger::Update() {
    const double now = Engine::Time::realtimeSinceStartupAsDouble();
    if (now - mWriteTime <= kWriteInterval || !mCanWrite->load()) return;
    // The timer restarts even when the queue is empty, so an entry arriving just afterwards waits
    // for the next interval.
    mWriteTime = now;
    std::string text = TakeEntries(kEntriesPerWrite);
    if (text.empty()) return;
    // Lowered before posting, so that ForceWriteLog cannot miss the pending append.
    mCanWrite->store(false);
    Engine::ThreadPool::Default().Post([path = mLogPath, text = std::move(text), canWrite = mCanWrite] {
        try {
            AppendToFile(path, text);
        } catch (...) {
            // Reported like an unobserved task failure; these entries are lost.
            Engine::Debug::LogException(std::current_exception());
        }
        // Reached after success and failure alike; otherwise ForceWriteLog would wait forever.
        canWrite->store(true);
        canWrite->notify_all();
    });
}

void AsyncLogger::ForceWriteLog() {
    // Returns at once when no append is running, and otherwise keeps older entries ahead of the
    // rest.
    mCanWrite->wait(false);
    std::string text = TakeEntries(mQ.size());
    if (text.empty()) return;
    try {
        AppendToFile(mLogPath, text);
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
    }
}

}  // namespace Tarvik
