/*
 * Base for loggers that keep engine messages in one file under the persistent data path. Awake
 * sets the path, replaces the file if the stamp on its first line is too old, and only then
 * subscribes to messages, which arrive through the virtual OnLog. Derived classes decide how
 * entries are stored, using FormatEntry for the text and AppendToFile for the write; OnDestroy
 * flushes before it unsubscribes.
 */
#include "BaseFrame/GameStarter/DebugSceneReference/Logger/CustomLogger.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>

#include "BaseFrame/Common/ConfigUtil.h"
#include "BaseFrame/Common/DateTime.h"
#include "BaseFrame/Common/TimeExtensions.h"
#include "BaseFrame/Common/Utf8Text.h"
#include "platform/core/Application.h"

namespace Tarvik {
namespace {

void WriteNewFile(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << CustomLogger::StampLine();
    // Flushing first brings buffered write errors into the stream state tested next.
    out.flush();
    if (!out) throw std::ios_base::failure("cannot create " + path);
}

}  // namespace

// Removes only the listener, which captured this. The final write belongs in OnDestroy, since a
// virtual call from here would no longer reach a derived override.
CustomLogger::~CustomLogger() { Unsubscribe(); }

std::optional<std::string> CustomLogger::ReadLog(int64_t, int64_t) { return std::nullopt; }

void CustomLogger::OnLog(const std::string&, const std::string&, Engine::LogType) {}

std::string CustomLogger::StampLine() { return TimeExtensions::SerializeDateTime(DateTime::UtcNow()) + "\n"; }

std::string CustomLogger::FormatEntry(const std::string& condition, const std::string& stackTrace,
                                      Engine::LogType type) {
    // The stamp has whole seconds: formatted once per second.
    thread_local int64_t sStampSecond = -1;
    // Kept per thread, so the cache needs no lock. The starting second of -1 forces formatting on
    // the first call.
    thread_local std::string sStamp;
    const DateTime now = DateTime::UtcNow();
    const int64_t second = now.Ticks() / DateTime::TicksPerSecond;
    if (second != sStampSecond) {
        sStamp = TimeExtensions::SafeTimeStamp(now);
        sStampSecond = second;
    }
    std::string entry;
    entry.reserve(sStamp.size() + condition.size() + stackTrace.size() + 4);
    entry += sStamp;
    entry += ' ';
    entry += condition;
    const char* lineBreak = ConfigUtil::LineBreak();
    entry += lineBreak;
    // Plain log messages omit the stack trace to keep the file short.
    if (type != Engine::LogType::Log) {
        entry += stackTrace;
        entry += lineBreak;
    }
    return entry;
}

void CustomLogger::Awake() {
    mLogPath = (std::filesystem::path(Engine::Application::persistentDataPath()) / kLogFileName).string();
    CheckOverDate();
    // A repeated Awake therefore replaces the listener instead of adding a second one that would
    // duplicate entries.
    Unsubscribe();
    mListenerId = Engine::Debug::AddListener(
        [this](const std::string& condition, const std::string& stackTrace, Engine::LogType type) {
            OnLog(condition, stackTrace, type);
        });
    Engine::Debug::Log(mLogPath);
}

void CustomLogger::OnDestroy() {
    ForceWriteLog();
    Unsubscribe();
}

void CustomLogger::Unsubscribe() {
    if (mListenerId != 0) Engine::Debug::RemoveListener(mListenerId);
    // Zero means not subscribed, which makes further calls do nothing.
    mListenerId = 0;
}

void CustomLogger::CheckOverDate() {
    namespace fs = std::filesystem;
    if (fs::is_directory(mLogPath)) throw std::ios_base::failure("not a file: " + mLogPath);
    if (!fs::exists(mLogPath)) {
        WriteNewFile(mLogPath);
        return;
    }
    std::ifstream in(mLogPath, std::ios::binary);
    if (!in) throw std::ios_base::failure("cannot open " + mLogPath);
    std::string first;
    std::getline(in, first);
    if (in.bad()) throw std::ios_base::failure("cannot read " + mLogPath);
    in.close();
    // Handles other line endings: getline leaves "stamp\r" from a CRLF file, and a lone carriage
    // return inside the text ends the line there.
    if (!first.empty() && first.back() == '\r') first.pop_back();
    else if (auto cr = first.find('\r'); cr != std::string::npos) first.resize(cr);
    // A blank first line gives no age to judge, so the file is kept.
    if (Utf8Text::IsWhiteSpace(first)) return;
    DateTime stamp = TimeExtensions::DeserializeDateTime(first);
    constexpr int64_t kMaxSeconds = INT64_MAX / TimeSpan::TicksPerSecond;
    // Clamped before multiplying, because signed overflow is undefined; huge retention values
    // become the largest tick count.
    const int64_t limit = mPreservSeconds > kMaxSeconds    ? INT64_MAX
                          : mPreservSeconds < -kMaxSeconds ? -INT64_MAX
                                                           : mPreservSeconds * TimeSpan::TicksPerSecond;
    // An age exactly equal to the limit still keeps the file, while a stamp of MinValue always
    // renews it.
    bool renew = stamp == DateTime::MinValue() || (DateTime::UtcNow() - stamp).ticks > limit;
    if (!renew) return;
    fs::remove(mLogPath);
    WriteNewFile(mLogPath);
}

// Works only from its arguments and opens the file anew on each call, so a pool thread can use it
// without the component.
void CustomLogger::AppendToFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) throw std::ios_base::failure("cannot open " + path);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) throw std::ios_base::failure("cannot write " + path);
}

}  // namespace Tarvik
