#pragma once
// File logger that buffers entries and appends them on the main thread once per 4 KiB; reads the file back.
#include <array>
#include <string>

#include "BaseFrame/GameStarter/DebugSceneReference/Logger/CustomLogger.h"

namespace Tarvik {

class SyncLogger : public CustomLogger {
public:
    static constexpr int sBuffCount = 4096;

    SyncLogger();

    void OnLog(const std::string& condition, const std::string& stackTrace, Engine::LogType type) override;
    int64_t GetLogLength() override;
    // Flushes the buffer (at quit and destroy), unless a read-back holds the file.
    void ForceWriteLog() override { WriteLogs(mSb); }
    // Text of at most `length` bytes from byte `start`; "" for negative arguments or on failure (logged).
    std::optional<std::string> ReadLog(int64_t start, int64_t length) override;

private:
    void WriteLogs(std::string& buffer);

    std::string mSb;
    std::array<char, sBuffCount> mReadBuffer{};
    std::string mReadSb;
    bool mFileLock = false;
};

}  // namespace Tarvik
