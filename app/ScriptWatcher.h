#pragma once
// Watches a content source folder for changed script files (inotify, recursively; a once-a-second poll of file
// times when inotify cannot be had) and hands each settled batch to the main thread.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Engine {
class World;
}

namespace HubApp {

class ScriptWatcher {
public:
    struct Options {
        std::filesystem::path root;
        std::string suffix = ".lua.txt";
        // Events this close together count as one change.
        std::chrono::milliseconds debounce{50};
        std::chrono::milliseconds pollInterval{1000};
        bool forcePoll = false;
    };
    // Runs on the main thread with the changed files, relative to the root, sorted.
    using Handler = std::function<void(const std::vector<std::filesystem::path>&)>;

    ScriptWatcher(Engine::World& world, Options options, Handler handler);
    ~ScriptWatcher();
    ScriptWatcher(const ScriptWatcher&) = delete;
    ScriptWatcher& operator=(const ScriptWatcher&) = delete;

    bool UsingInotify() const { return mInotify >= 0; }

private:
    struct Shared;
    using Stamp = std::pair<std::filesystem::file_time_type, std::uintmax_t>;
    std::map<std::filesystem::path, Stamp> Scan() const;
    void RunInotify();
    void RunPoll();
    void AddTree(const std::filesystem::path& dir, std::vector<std::filesystem::path>* found);
    bool Matches(const std::filesystem::path& p) const;
    void Deliver(std::vector<std::filesystem::path> files);

    Engine::World& mWorld;
    Options mOptions;
    std::shared_ptr<Shared> mShared;
    int mInotify = -1;
    int mWake[2] = {-1, -1};
    std::vector<std::pair<int, std::filesystem::path>> mWatches;
    std::map<std::filesystem::path, Stamp> mPollBaseline;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

}  // namespace HubApp
