#pragma once
// Base of the file loggers: copies engine log messages into "tarviklog.txt" in the persistent folder.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Debug.h"

namespace Tarvik {

class CustomLogger : public Engine::MonoBehaviour {
public:
    static constexpr int sLogThreshold = 4096;
    static constexpr const char* kLogFileName = "tarviklog.txt";

    ~CustomLogger() override;

    // Retention of the file in seconds; used by the check made when the component wakes.
    void SetOverDateSeconds(int64_t seconds) { mPreservSeconds = seconds; }
    const std::string& GetLogFilePath() const { return mLogPath; }

    virtual void OnLog(const std::string& condition, const std::string& stackTrace, Engine::LogType type);
    virtual int64_t GetLogLength() { return 0; }
    virtual void ForceWriteLog() {}
    // Null in the base.
    virtual std::optional<std::string> ReadLog(int64_t start, int64_t length);

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool) override {}
    void OnApplicationQuit() override { ForceWriteLog(); }

    // One file entry: the UTC stamp, the message, and the stack for every type but plain information.
    static std::string FormatEntry(const std::string& condition, const std::string& stackTrace, Engine::LogType type);
    // The first line of a new file (the UTC creation stamp).
    static std::string StampLine();

    // Scene-type registration (see RegisterLoggerTypes).
    static void RegisterType();

protected:
    // Renews the file when missing, unreadable as a stamp or older than the retention; throws when unreadable.
    void CheckOverDate();
    // Appends text to the log file; throws std::ios_base::failure on an input/output error.
    static void AppendToFile(const std::string& path, const std::string& text);

    std::string mLogPath;
    int64_t mPreservSeconds = 259200;

private:
    void Unsubscribe();
    int mListenerId = 0;
};

}  // namespace Tarvik
