/*
 * Holds the preferences in one process-wide map and mirrors it to a JSON file. The public calls
 * lock the store's mutex and then go through Bound, which reloads the map when the current world
 * or the persistent folder has changed. Setters and deletions only mark the map dirty; the file is
 * written by Save, by the quit handler, or when the folder changes within the same world.
 */
#include "platform/storage/PlayerPrefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;
using Value = std::variant<int, float, std::string>;

// The values belong to the world serial and folder recorded beside them. Everything but the mutex
// is touched only while the mutex is held.
struct Store {
    std::mutex mutex;
    unsigned long long world = 0;
    std::string folder;
    std::map<std::string, Value> values;
    bool dirty = false;
};

Store& S() {
    static Store s;
    return s;
}

// The caller holds the mutex, which is not recursive, so neither this nor Bound may lock it again.
bool SaveLocked(Store& s);

// Writes the whole file and flushes it to the disk; false (errno set) on any failure.
bool WriteSynced(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    // A write may take only part of the bytes, so the loop continues from where it stopped and
    // retries after a signal. Any other stop shows up below as a short count.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == bytes.size() && ::fsync(fd) == 0;
    const int saved = errno;
    // The close stands on the left so that it runs even after a failed write or sync.
    ok = ::close(fd) == 0 && ok;
    if (!ok && errno == 0) errno = saved;
    return ok;
}

// A rename is recorded in the folder, so the folder needs its own sync for the new name to survive
// a power loss.
bool SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Starts from an empty map, which is also the result when the folder is empty or the file does not
// exist yet.
void Load(Store& s, const std::string& folder) {
    s.values.clear();
    s.dirty = false;
    s.folder = folder;
    fs::path file = fs::path(folder) / PlayerPrefs::kFileName;
    std::error_code ec;
    if (folder.empty() || !fs::exists(file, ec)) return;
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    try {
        auto j = nlohmann::json::parse(buf.str());
        if (!j.is_object()) throw std::runtime_error("not an object");
        // An entry looks like "coins": {"t": "int", "v": 5}. A missing "t" or "v" throws and
        // discards the whole file; an unknown tag or a value that does not fit its tag skips just
        // that entry.
        for (auto& [key, entry] : j.items()) {
            const auto& t = entry.at("t");
            const auto& v = entry.at("v");
            if (t == "int" && v.is_number_integer()) s.values[key] = v.get<int>();
            else if (t == "float" && v.is_number()) s.values[key] = v.get<float>();
            else if (t == "string" && v.is_string()) s.values[key] = v.get<std::string>();
        }
    } catch (const std::exception& e) {
        // Drops the entries read before the failure too, so a half-read file is never used.
        s.values.clear();
        Debug::LogError(std::string("PlayerPrefs: corrupt preference file ignored (") + e.what() + ")");
    }
}

// Binds the store to the running world's persistent folder.
Store& Bound() {
    Store& s = S();
    World* w = World::Current();
    unsigned long long serial = w ? w->Serial() : 0;
    std::string folder = Application::persistentDataPath();
    if (s.world != serial || s.folder != folder) {
        // Must come before Load, which clears the values and replaces the folder: with the world
        // unchanged, pending edits still go to the old folder. Edits pending from another world
        // are discarded.
        if (s.dirty && s.world == serial) SaveLocked(s);
        s.world = serial;
        Load(s, folder);
        if (w)
            w->app().quitting.Add([] {
                // The handler takes the lock itself, so quitting must not be raised while the
                // mutex is held. The serial test below keeps it from saving once the store belongs
                // to another world.
                std::lock_guard lock(S().mutex);
                World* cw = World::Current();
                if (cw && S().world == cw->Serial()) SaveLocked(S());
            });
    }
    return s;
}

// Atomic and durable: a synced temp file renamed over the old one, then the folder synced. A failure leaves the
// previous file as it was.
bool SaveLocked(Store& s) {
    // With nowhere to write, this counts as success and the values stay in memory.
    if (s.folder.empty()) return true;
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [key, v] : s.values) {
        // The tag keeps the stored type, which a bare JSON number would not tell for certain.
        if (auto* i = std::get_if<int>(&v)) j[key] = {{"t", "int"}, {"v", *i}};
        else if (auto* f = std::get_if<float>(&v)) j[key] = {{"t", "float"}, {"v", *f}};
        else j[key] = {{"t", "string"}, {"v", std::get<std::string>(v)}};
    }
    fs::path file = fs::path(s.folder) / PlayerPrefs::kFileName;
    fs::path tmp = file;
    // Same folder, hence same file system, which the rename needs to be atomic.
    tmp += ".tmp";
    std::error_code ec;
    fs::create_directories(s.folder, ec);
    errno = 0;
    if (!WriteSynced(tmp, j.dump())) {
        Debug::LogError("PlayerPrefs: cannot write " + tmp.string() + ": " + std::strerror(errno));
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, file, ec);
    if (ec) {
        Debug::LogError("PlayerPrefs: cannot replace " + file.string() + ": " + ec.message());
        fs::remove(tmp, ec);
        return false;
    }
    if (!SyncFolder(s.folder)) {
        Debug::LogError("PlayerPrefs: cannot sync " + s.folder + ": " + std::strerror(errno));
        return false;
    }
    s.dirty = false;
    return true;
}

template <class T>
T Get(const std::string& key, const T& def) {
    std::lock_guard lock(S().mutex);
    Store& s = Bound();
    auto it = s.values.find(key);
    if (it == s.values.end()) return def;
    // No conversion between types: after SetInt("k", 3), GetFloat("k", 1.5f) returns 1.5.
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return def;  // stored as another type
}

template <class T>
void Set(const std::string& key, T value) {
    std::lock_guard lock(S().mutex);
    Store& s = Bound();
    // Replaces the old value together with its type.
    s.values[key] = std::move(value);
    s.dirty = true;
}

}  // namespace

void PlayerPrefs::SetInt(const std::string& key, int value) { Set(key, value); }
int PlayerPrefs::GetInt(const std::string& key, int defaultValue) { return Get(key, defaultValue); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { Set(key, value); }
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) { return Get(key, defaultValue); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Set(key, value); }
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Get(key, defaultValue);
}

bool PlayerPrefs::HasKey(const std::string& key) {
    std::lock_guard lock(S().mutex);
    return Bound().values.count(key) != 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    std::lock_guard lock(S().mutex);
    Store& s = Bound();
    // Deleting an absent key leaves nothing to save.
    if (s.values.erase(key)) s.dirty = true;
}

void PlayerPrefs::DeleteAll() {
    std::lock_guard lock(S().mutex);
    Store& s = Bound();
    s.values.clear();
    s.dirty = true;
}

bool PlayerPrefs::Save() {
    std::lock_guard lock(S().mutex);
    // Writes even when nothing is dirty. Bound comes first so that an existing file is loaded
    // before it is replaced.
    return SaveLocked(Bound());
}

}  // namespace Engine
