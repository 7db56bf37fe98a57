#pragma once
// The engine log: levels, listeners on the main thread, stderr output.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <exception>

namespace Engine {

// Numeric values match the log-type codes scripts and the file logger see.
enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType type);

struct LogMessage {
    std::string condition;
    std::string stackTrace;
    LogType type = LogType::Log;
};

class Debug {
public:
    using Listener = std::function<void(const std::string& condition, const std::string& stackTrace, LogType type)>;

    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogException(const std::exception& e);
    static void LogException(std::exception_ptr e);
    static void Assert(bool condition, std::string_view message = "Assertion failed");
    static void Write(LogType type, std::string_view message);

    // Listeners get every message on the main thread; messages from other threads are queued
    // and delivered by DeliverQueued() (called once per frame). Returns an id for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);
    static void DeliverQueued();

    static void SetStderrEnabled(bool enabled);
    static bool StderrEnabled();

    // Declares the calling thread the main thread (the engine does this when it starts).
    static void SetMainThread();
    static bool IsMainThread();

    // A short native stack text of the caller.
    static std::string StackText(int skip = 1);

    static void ResetForTests();
};

// Collects every message delivered while alive (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogMessage>& Messages() const { return mMessages; }
    bool Contains(std::string_view text, LogType type) const;
    bool Contains(std::string_view text) const;
    size_t Count(LogType type) const;
    void Clear() { mMessages.clear(); }
    std::string Dump() const;

private:
    int mId;
    std::vector<LogMessage> mMessages;
};

}  // namespace Engine
