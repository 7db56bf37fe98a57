/*
 * Gives each test a world over its own scratch folder. SetUp makes the folder first and the world
 * on top of it, TearDown undoes both in reverse, and Restart swaps only the world, leaving the
 * folder as it was.
 */
#include "support/EngineFixture.h"

#include <atomic>
#include <cstdlib>
#include <random>
#include <unistd.h>

#include "platform/core/Debug.h"

namespace TestSupport {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    mPath = std::filesystem::temp_directory_path() /
            ("hubtest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(mPath);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(mPath, ec);
}

Engine::WorldOptions ManualOptions(const std::filesystem::path& root) {
    Engine::WorldOptions o;
    o.root = root;
    o.clock = std::make_unique<Engine::ManualClock>();
    return o;
}

void EngineFixture::SetUp() {
    // Built-in resources of the build tree, also when a test program runs outside CTest.
    if (!std::getenv("HUB_RESOURCES")) ::setenv("HUB_RESOURCES", ResourcesDir().c_str(), 0);
    Engine::Debug::SetStderrEnabled(std::getenv("HUB_TEST_LOG") != nullptr);
    dir = std::make_unique<TempDir>();
    auto o = ManualOptions(dir->path());
    // Comes after the defaults, so an override can replace the root or the clock.
    Configure(o);
    world = std::make_unique<Engine::World>(std::move(o));
}

void EngineFixture::TearDown() {
    world.reset();
    Engine::Debug::ResetForTests();
    dir.reset();
}

void EngineFixture::Restart() {
    // The old world must be gone first; plain assignment would build the new one while the old
    // still held the folder.
    world.reset();
    auto o = ManualOptions(dir->path());
    Configure(o);
    world = std::make_unique<Engine::World>(std::move(o));
}

std::filesystem::path ResourcesDir() {
    if (const char* r = std::getenv("HUB_RESOURCES")) return r;
    return std::filesystem::path(HUB_BINARY_DIR) / "resources";
}

std::filesystem::path SourceDir() { return HUB_SOURCE_DIR; }

}  // namespace TestSupport
