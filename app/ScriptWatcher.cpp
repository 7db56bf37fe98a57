/*
 * Collects changed script files on a background thread and posts them to the world in batches. The
 * constructor picks one of two loops: RunInotify waits for kernel events and delivers once they go
 * quiet, while RunPoll compares successive scans of the folder. Both end in Deliver, which makes
 * the paths relative and queues the handler call. The watch list and poll baseline are set up
 * before the thread starts and then belong to it, so they need no lock.
 */
#include "ScriptWatcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>

#include "platform/core/World.h"

namespace HubApp {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Held apart from the watcher so that a queued call can outlive it: the call keeps a weak
// reference here instead of a pointer to the watcher.
struct ScriptWatcher::Shared {
    Handler handler;
    bool stopped = false;  // main thread only
};

namespace {
// A file counts once its writer closes it or it is renamed into place. IN_CREATE is added to the
// watch mask to notice new folders; a newly created file is ignored until it is closed.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO;
constexpr uint32_t kWatchMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;
}  // namespace

ScriptWatcher::ScriptWatcher(Engine::World& world, Options options, Handler handler)
    : mWorld(world), mOptions(std::move(options)), mShared(std::make_shared<Shared>()) {
    mShared->handler = std::move(handler);
    if (!mOptions.forcePoll) {
        mInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (mInotify >= 0 && pipe(mWake) != 0) {
            close(mInotify);
            mInotify = -1;
        }
        if (mInotify >= 0) {
            AddTree(mOptions.root, nullptr);
            // No watch at all, for example because the root does not exist, falls back to polling,
            // which picks the folder up if it appears later.
            if (mWatches.empty()) {
                close(mInotify);
                mInotify = -1;
            }
        }
    }
    if (mInotify >= 0) {
        mThread = std::thread([this] { RunInotify(); });
    } else {
        // The state changes are measured from: taken now, so a change right after construction counts.
        mPollBaseline = Scan();
        mThread = std::thread([this] { RunPoll(); });
    }
}

// The order matters. mStop is set before the wake byte, since an idle inotify loop sleeps in poll
// without a timeout and must see the flag when it wakes. The thread is joined before the
// descriptors it uses are closed. Setting stopped then cancels calls still waiting in the world's
// queue.
ScriptWatcher::~ScriptWatcher() {
    mStop = true;
    if (mWake[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] auto n = write(mWake[1], &c, 1);
    }
    if (mThread.joinable()) mThread.join();
    mShared->stopped = true;
    if (mInotify >= 0) close(mInotify);
    for (int fd : mWake)
        if (fd >= 0) close(fd);
}

bool ScriptWatcher::Matches(const fs::path& p) const {
    const std::string name = p.filename().string();
    const std::string& s = mOptions.suffix;
    // The name must be longer than the suffix, so a file called just ".lua.txt" does not match.
    return name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
}

void ScriptWatcher::AddTree(const fs::path& dir, std::vector<fs::path>* found) {
    std::error_code ec;
    auto add = [this](const fs::path& d) {
        const int wd = inotify_add_watch(mInotify, d.c_str(), kWatchMask | IN_ONLYDIR);
        if (wd < 0) return;
        // The kernel returns the same descriptor for a folder it already watches. After a rename
        // inside the tree the stored path is therefore replaced, or later events would be joined
        // to the old name.
        for (auto& [w, p] : mWatches)
            if (w == wd) {
                p = d;
                return;
            }
        mWatches.emplace_back(wd, d);
    };
    if (!fs::is_directory(dir, ec)) return;
    // The folder is watched before it is listed, so a script written in between shows up as an
    // event, in the listing or in both; the pending set drops the duplicate.
    add(dir);
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) add(it->path());
        else if (found && Matches(it->path())) found->push_back(it->path());
    }
}

void ScriptWatcher::Deliver(std::vector<fs::path> files) {
    std::vector<fs::path> rel;
    for (const auto& f : files) rel.push_back(f.lexically_relative(mOptions.root));
    std::sort(rel.begin(), rel.end());
    rel.erase(std::unique(rel.begin(), rel.end()), rel.end());
    std::weak_ptr<Shared> weak = mShared;
    // Runs later from the world's queue. The locked pointer also keeps the handler alive for the
    // length of the call.
    mWorld.Post([weak, rel = std::move(rel)] {
        auto s = weak.lock();
        if (s && !s->stopped && s->handler) s->handler(rel);
    });
}

void ScriptWatcher::RunInotify() {
    std::set<fs::path> pending;
    Clock::time_point deadline{};
    alignas(inotify_event) char buf[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    while (!mStop) {
        int timeout = -1;
        if (!pending.empty()) {
            // With nothing pending the wait has no limit; otherwise it lasts until the deadline,
            // and a deadline already past gives 0 instead of a negative value, which would block.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(0, left));
        }
        pollfd fds[2] = {{mInotify, POLLIN, 0}, {mWake[0], POLLIN, 0}};
        const int n = poll(fds, 2, timeout);
        if (mStop) break;
        if (n > 0 && (fds[0].revents & POLLIN)) {
            for (;;) {
                const ssize_t len = read(mInotify, buf, sizeof buf);
                // The descriptor does not block, so a read without data returns -1 and ends the
                // draining.
                if (len <= 0) break;
                for (char* p = buf; p < buf + len;) {
                    auto* ev = reinterpret_cast<inotify_event*>(p);
                    p += sizeof(inotify_event) + ev->len;
                    auto dir = std::find_if(mWatches.begin(), mWatches.end(), [&](auto& w) { return w.first == ev->wd; });
                    if (dir == mWatches.end() || ev->len == 0) continue;
                    const fs::path path = dir->second / ev->name;
                    if (ev->mask & IN_ISDIR) {
                        // A new folder: watched from now on; scripts already in it count as changed.
                        if (ev->mask & (IN_CREATE | IN_MOVED_TO)) {
                            std::vector<fs::path> found;
                            AddTree(path, &found);
                            pending.insert(found.begin(), found.end());
                            deadline = Clock::now() + mOptions.debounce;
                        }
                    } else if ((ev->mask & kFileEvents) && Matches(path)) {
                        pending.insert(path);
                        // Each new event moves the deadline. With the default 50 ms, events at 0,
                        // 30 and 60 ms give one batch at about 110 ms.
                        deadline = Clock::now() + mOptions.debounce;
                    }
                }
            }
        }
        if (!pending.empty() && Clock::now() >= deadline) {
            Deliver({pending.begin(), pending.end()});
            pending.clear();
        }
    }
}

std::map<fs::path, ScriptWatcher::Stamp> ScriptWatcher::Scan() const {
    std::map<fs::path, Stamp> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(mOptions.root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2) || !Matches(it->path())) continue;
        const auto t = fs::last_write_time(it->path(), e2);
        const auto size = fs::file_size(it->path(), e2);
        if (!e2) out[it->path()] = {t, size};
    }
    return out;
}

void ScriptWatcher::RunPoll() {
    std::map<fs::path, Stamp> last = std::move(mPollBaseline);
    auto next = Clock::now() + mOptions.pollInterval;
    while (!mStop) {
        // Sleeps in slices of at most 20 ms so that the destructor does not wait for a whole poll
        // interval.
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(20), next - Clock::now()));
        if (Clock::now() < next) continue;
        next += mOptions.pollInterval;
        auto now = Scan();
        std::vector<fs::path> changed;
        for (const auto& [p, stamp] : now) {
            auto it = last.find(p);
            // New files and files with another time or size count as changed. Deleted files are
            // simply missing from the new scan and are not reported.
            if (it == last.end() || it->second != stamp) changed.push_back(p);
        }
        last = std::move(now);
        if (!changed.empty()) Deliver(std::move(changed));
    }
}

}  // namespace HubApp
