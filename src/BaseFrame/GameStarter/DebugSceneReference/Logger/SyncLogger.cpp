/*
 * Collects formatted log entries in one string and appends them to the log file in blocks, and
 * reads parts of that file back as text. OnLog fills mSb, and WriteLogs empties it at the
 * threshold or when ForceWriteLog asks. ReadLog sets mFileLock while it works, which makes
 * WriteLogs leave the buffer alone until a later call.
 */
#include "BaseFrame/GameStarter/DebugSceneReference/Logger/SyncLogger.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ios>
#include <stdexcept>

#include "BaseFrame/Common/Utf8Text.h"

namespace Tarvik {
SyncLogger::SyncLogger() {
    mSb.reserve(8192);
    mReadSb.reserve(16384);
}

void SyncLogger::OnLog(const std::string& condition, const std::string& stackTrace, Engine::LogType type) {
    // Warnings are left out of the file entirely.
    if (type == Engine::LogType::Warning) return;
    mSb += FormatEntry(condition, stackTrace, type);
    // Writing starts at 4096 bytes: 4095 stay buffered, and one 5000-byte entry goes out at once.
    if (mSb.size() > static_cast<size_t>(sLogThreshold - 1)) WriteLogs(mSb);
}

void SyncLogger::WriteLogs(std::string& buffer) {
    if (mFileLock || buffer.empty()) return;
    try {
        AppendToFile(mLogPath, buffer);
    } catch (const std::ios_base::failure&) {
        // An input/output failure drops these entries.
    } catch (...) {
        // An exception of another kind still empties the buffer before passing on, so the same
        // text is not appended again by the next flush.
        buffer.clear();
        throw;
    }
    buffer.clear();
}

int64_t SyncLogger::GetLogLength() {
    std::error_code ec;
    auto size = std::filesystem::file_size(mLogPath, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

std::optional<std::string> SyncLogger::ReadLog(int64_t start, int64_t length) {
    if (start < 0 || length < 0) return std::string();
    mFileLock = true;
    mReadSb.clear();
    std::string result;
    try {
        if (std::filesystem::is_directory(mLogPath)) throw std::runtime_error("Access to the path is denied.");
        std::ifstream in(mLogPath, std::ios::binary);
        if (!in) throw std::runtime_error("Could not find file \"" + mLogPath + "\"");
        in.seekg(0, std::ios::end);
        const int64_t size = static_cast<int64_t>(in.tellg());
        if (start < size) {
            in.seekg(start);
            std::string bytes;
            // Clipped to the end of the file: with 6000 bytes, start 1000 and length 9000, 5000
            // are left, read as 4096 and then 904.
            int64_t left = std::min(length, size - start);
            while (left > 0) {
                auto want = static_cast<std::streamsize>(std::min<int64_t>(left, sBuffCount));
                in.read(mReadBuffer.data(), want);
                std::streamsize got = in.gcount();
                if (got <= 0) break;
                bytes.append(mReadBuffer.data(), static_cast<size_t>(got));
                left -= got;
            }
            if (in.bad()) throw std::runtime_error("read failed");
            mReadSb = Utf8Text::DecodeLossy(bytes);
        }
        result = mReadSb;
    } catch (const std::exception& e) {
        Engine::Debug::LogError(std::string("读取log错误") + e.what());
        result.clear();
    }
    mFileLock = false;
    return result;
}

}  // namespace Tarvik
