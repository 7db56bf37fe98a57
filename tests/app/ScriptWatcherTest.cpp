// The script watcher on a real folder: each change reaches the main thread once, through inotify or by polling.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app/ScriptWatcher.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using HubApp::ScriptWatcher;

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

class ScriptWatcherTest : public TestSupport::EngineFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        root = dir.path() / "ResourceAsset";
        Write(root / "Lua/Lobby.lua.txt", "v1");
        Write(root / "Configs/a.txt", "x");
    }
    void Start() {
        ScriptWatcher::Options o;
        o.root = root;
        o.forcePoll = GetParam();
        o.pollInterval = std::chrono::milliseconds(200);
        watcher = std::make_unique<ScriptWatcher>(*world, o, [this](const std::vector<fs::path>& files) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            for (const auto& f : files) seen.push_back(f.generic_string());
        });
        EXPECT_EQ(watcher->UsingInotify(), !GetParam());
    }
    void TearDown() override {
        watcher.reset();
        EngineFixture::TearDown();
    }
    // Frames at about 60 per second until `n` changes have arrived, then a little longer for stray ones.
    std::vector<std::string> Changes(size_t n) {
        PumpRealTime([&] { return seen.size() >= n; }, 10, std::chrono::milliseconds(16));
        PumpRealTime([] { return false; }, GetParam() ? 0.5 : 0.2, std::chrono::milliseconds(16));
        auto out = seen;
        seen.clear();
        return out;
    }

    TestSupport::TempDir dir;
    fs::path root;
    std::unique_ptr<ScriptWatcher> watcher;
    std::vector<std::string> seen;
    std::thread::id mainThread = std::this_thread::get_id();
};

TEST_P(ScriptWatcherTest, EachChangeArrivesOnce) {
    Start();
    // A plain write.
    Write(root / "Lua/Lobby.lua.txt", "v2");
    EXPECT_EQ(Changes(1), std::vector<std::string>{"Lua/Lobby.lua.txt"});
    // An editor's write to a side file, then the rename over the script.
    Write(root / "Lua/Lobby.lua.txt.tmp", "v3");
    fs::rename(root / "Lua/Lobby.lua.txt.tmp", root / "Lua/Lobby.lua.txt");
    EXPECT_EQ(Changes(1), std::vector<std::string>{"Lua/Lobby.lua.txt"});
    // Other files and deletions are not reported.
    Write(root / "Configs/a.txt", "y");
    fs::remove(root / "Lua/Lobby.lua.txt");
    EXPECT_EQ(Changes(0), std::vector<std::string>{});
}

TEST_P(ScriptWatcherTest, NewFoldersAreWatched) {
    Start();
    fs::create_directories(root / "Lua/Games/Slots");
    // Give the watcher the folder's creation first, as an editor making a folder and saving later would.
    PumpRealTime([] { return false; }, GetParam() ? 0.5 : 0.2, std::chrono::milliseconds(16));
    Write(root / "Lua/Games/Slots/Reel.lua.txt", "reel");
    EXPECT_EQ(Changes(1), std::vector<std::string>{"Lua/Games/Slots/Reel.lua.txt"});
    Write(root / "Lua/Games/Slots/Reel.lua.txt", "reel 2");
    EXPECT_EQ(Changes(1), std::vector<std::string>{"Lua/Games/Slots/Reel.lua.txt"});
}

TEST_P(ScriptWatcherTest, NothingArrivesAfterTheWatchEnds) {
    Start();
    watcher.reset();
    Write(root / "Lua/Lobby.lua.txt", "v2");
    EXPECT_EQ(Changes(0), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Modes, ScriptWatcherTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Polling" : "Inotify"; });

}  // namespace
