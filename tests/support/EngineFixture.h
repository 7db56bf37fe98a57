#pragma once
// A world with a manual clock in a fresh temporary folder, for each test.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/World.h"

namespace TestSupport {

// A unique empty folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return mPath; }
    std::string str() const { return mPath.string(); }

private:
    std::filesystem::path mPath;
};

Engine::WorldOptions ManualOptions(const std::filesystem::path& root);

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Ends the world and starts a new one over the same folder (a restart of the client).
    void Restart();
    void RunFrames(int n, double dt = 1.0 / 60.0) { world->RunFrames(n, dt); }
    bool RunUntil(const std::function<bool()>& pred, int maxFrames = 600, double dt = 1.0 / 60.0) {
        return world->RunUntil(pred, maxFrames, dt);
    }
    // Ticks frames with a short real sleep between them until pred holds or `seconds` of real time are up (for work
    // done on other threads: transfers, sockets, the thread pool).
    bool PumpRealTime(const std::function<bool()>& pred, double seconds, std::chrono::microseconds sleep,
                      double dt = 1.0 / 60.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            world->RunFrames(1, dt);
            std::this_thread::sleep_for(sleep);
        }
        return true;
    }
    // Overridable before SetUp runs (e.g. platform or editor flag).
    virtual void Configure(Engine::WorldOptions&) {}

    std::unique_ptr<TempDir> dir;
    std::unique_ptr<Engine::World> world;
};

// Resources folder of the build (copied from content/resources).
std::filesystem::path ResourcesDir();
// Source tree root.
std::filesystem::path SourceDir();

}  // namespace TestSupport
