/*
 * Sends each log message to stderr at once, if that is enabled, and to the registered listeners.
 * Write is the common entry: on the main thread it dispatches directly, elsewhere it queues the
 * message until DeliverQueued hands the batch over. One shared state holds the queue, the listener
 * list and the flags that keep a logging listener from recursing. LogCapture is itself such a
 * listener and keeps what it receives for later checks.
 */
#include "platform/core/Debug.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

namespace Engine {
namespace {

// The dispatching flags and inner have no lock, so Dispatch, and with it DeliverQueued, must run
// on the main thread. A published listener list is not changed in place: a new one replaces it
// under listenerMutex, and a delivery keeps reading the one it took.
struct LogState {
    std::mutex queueMutex;
    std::vector<LogMessage> queued;
    std::mutex listenerMutex;
    using ListenerList = std::vector<std::pair<int, Debug::Listener>>;
    std::shared_ptr<const ListenerList> listeners = std::make_shared<ListenerList>();
    int nextId = 1;
    bool dispatching = false;
    // Messages logged by listeners during a delivery, delivered after it; what those deliveries log ends there.
    std::vector<LogMessage> inner;
    bool deliveringInner = false;
    std::atomic<bool> stderrEnabled{true};
    // Until SetMainThread is called, the thread that first touched the state counts as the main
    // one.
    std::thread::id mainThread = std::this_thread::get_id();
    std::mutex stderrMutex;
};

LogState& State() {
    static LogState s;
    return s;
}

void ToStderr(const LogMessage& m) {
    LogState& s = State();
    if (!s.stderrEnabled.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(s.stderrMutex);
    std::fprintf(stderr, "[%s] %s\n", LogTypeName(m.type), m.condition.c_str());
}

void DeliverToAll(const LogState::ListenerList& listeners, const LogMessage& m) {
    for (const auto& [id, fn] : listeners) {
        try {
            fn(m.condition, m.stackTrace, m.type);
        } catch (...) {
            // A throwing listener must not break logging for the others.
        }
    }
}

void Dispatch(const LogMessage& m) {
    LogState& s = State();
    // A listener that logs: its message waits for the current delivery to end (no recursion).
    if (s.dispatching) {
        // If a listener logs B while A is delivered, B waits in inner and goes out after A; a C
        // logged while B is delivered is dropped here, which ends the chain for a listener that
        // logs on every message.
        if (!s.deliveringInner) s.inner.push_back(m);
        return;
    }
    std::shared_ptr<const LogState::ListenerList> snapshot;
    {
        // Held only while the pointer is copied, so a listener can add or remove listeners without
        // deadlock; the change takes effect from the next snapshot.
        std::lock_guard lock(s.listenerMutex);
        snapshot = s.listeners;
    }
    if (snapshot->empty()) return;
    s.dispatching = true;
    DeliverToAll(*snapshot, m);
    if (!s.inner.empty()) {
        std::vector<LogMessage> batch;
        batch.swap(s.inner);
        s.deliveringInner = true;
        for (const LogMessage& i : batch) {
            {
                std::lock_guard lock(s.listenerMutex);
                snapshot = s.listeners;
            }
            DeliverToAll(*snapshot, i);
        }
        s.deliveringInner = false;
    }
    s.dispatching = false;
}

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

void Debug::Write(LogType type, std::string_view message) {
    LogMessage m{std::string(message), {}, type};
    // Taken here because a queued message is delivered later on another thread, whose stack would
    // say nothing of the caller. The 2 skips the innermost frames, normally StackText and Write.
    if (type == LogType::Error || type == LogType::Exception || type == LogType::Assert) m.stackTrace = StackText(2);
    ToStderr(m);
    if (IsMainThread()) {
        Dispatch(m);
    } else {
        LogState& s = State();
        std::lock_guard lock(s.queueMutex);
        s.queued.push_back(std::move(m));
    }
}

void Debug::Log(std::string_view message) { Write(LogType::Log, message); }
void Debug::LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogType::Error, message); }
void Debug::LogException(const std::exception& e) { Write(LogType::Exception, e.what()); }

void Debug::LogException(std::exception_ptr e) {
    try {
        // Rethrowing is how the exception's text is reached; a null pointer must not be rethrown,
        // so it logs nothing.
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        Write(LogType::Exception, ex.what());
    } catch (...) {
        Write(LogType::Exception, "unknown exception");
    }
}

void Debug::Assert(bool condition, std::string_view message) {
    if (!condition) Write(LogType::Assert, message);
}

int Debug::AddListener(Listener listener) {
    LogState& s = State();
    std::lock_guard lock(s.listenerMutex);
    int id = s.nextId++;
    auto next = std::make_shared<LogState::ListenerList>(*s.listeners);
    next->emplace_back(id, std::move(listener));
    s.listeners = std::move(next);
    return id;
}

void Debug::RemoveListener(int id) {
    LogState& s = State();
    std::lock_guard lock(s.listenerMutex);
    auto next = std::make_shared<LogState::ListenerList>(*s.listeners);
    std::erase_if(*next, [id](const auto& p) { return p.first == id; });
    s.listeners = std::move(next);
}

void Debug::DeliverQueued() {
    LogState& s = State();
    std::vector<LogMessage> batch;
    {
        std::lock_guard lock(s.queueMutex);
        // Swapping empties the queue under the lock, and the listeners then run without it;
        // messages queued meanwhile wait for the next call.
        batch.swap(s.queued);
    }
    for (const auto& m : batch) Dispatch(m);
}

void Debug::SetStderrEnabled(bool enabled) { State().stderrEnabled = enabled; }
bool Debug::StderrEnabled() { return State().stderrEnabled; }
void Debug::SetMainThread() { State().mainThread = std::this_thread::get_id(); }
bool Debug::IsMainThread() { return std::this_thread::get_id() == State().mainThread; }

std::string Debug::StackText(int skip) {
    void* frames[32];
    int n = backtrace(frames, 32);
    std::string out;
    char** symbols = backtrace_symbols(frames, n);
    if (!symbols) return out;
    for (int i = skip; i < n; ++i) {
        out += symbols[i];
        out += '\n';
    }
    // The strings lie in the same block as the array, so one free releases them all.
    std::free(symbols);
    return out;
}

// Drops undelivered messages and clears the delivery flags; listeners, their ids and the stderr
// setting stay.
void Debug::ResetForTests() {
    LogState& s = State();
    {
        std::lock_guard lock(s.queueMutex);
        s.queued.clear();
    }
    s.dispatching = false;
    s.inner.clear();
    s.deliveringInner = false;
}

LogCapture::LogCapture() {
    // The listener holds this object's address, so a capture cannot be copied and its destructor
    // has to remove the listener.
    mId = Debug::AddListener([this](const std::string& c, const std::string& st, LogType t) {
        mMessages.push_back({c, st, t});
    });
}

LogCapture::~LogCapture() { Debug::RemoveListener(mId); }

bool LogCapture::Contains(std::string_view text, LogType type) const {
    // The match is a case-sensitive substring search in the message text; stack traces are not
    // searched.
    for (const auto& m : mMessages)
        if (m.type == type && m.condition.find(text) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(std::string_view text) const {
    for (const auto& m : mMessages)
        if (m.condition.find(text) != std::string::npos) return true;
    return false;
}

size_t LogCapture::Count(LogType type) const {
    size_t n = 0;
    for (const auto& m : mMessages) n += m.type == type;
    return n;
}

std::string LogCapture::Dump() const {
    std::string out;
    for (const auto& m : mMessages) {
        out += "[";
        out += LogTypeName(m.type);
        out += "] ";
        out += m.condition;
        out += "\n";
    }
    return out;
}

}  // namespace Engine
