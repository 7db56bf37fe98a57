// The boot of the demo content from the first built-in scene to the lobby script's start, with a steady clock
// and frames ticked back to back: from the built-in copy (no server; or a server with nothing new), and with a
// 20 MiB resource update from a server on 127.0.0.1 (download, reload, second run). "MiB/s" is the update's size
// over the time between the silent-download decision and the reload.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/BaseUtil.h"
#include "BaseFrame/FileSystem/FileSystem.h"
#include "BaseFrame/Localization/Localization.h"
#include "app/Startup.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneManager.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/net/ContentServer.h"
#include "platform/package/PackageBuilder.h"
#include "platform/package/PackageManager.h"
#include "platform/shell/StubShell.h"
#include "support/EngineFixture.h"
#include "support/Noise.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// 20 shifted left by 20 bits is 20,971,520 bytes, exactly 20 MiB.
constexpr size_t kUpdateBytes = 20u << 20;

// Creates missing parent folders first, since a stream does not. The temporary stream is flushed
// and closed at the end of its statement, so the file is complete on return.
void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}


// The demo content packed once: the built-in copy, the same content served as a newer version, and a served
// version with a 20 MiB update.
struct Content {
    TestSupport::TempDir dir;
    fs::path builtin, same, update;
    // Order matters: the first two packages are built before the blob is added to the source
    // folder, so they hold the same content under different versions, and only the third contains
    // the large file.
    Content() {
        const fs::path src = dir.path() / "src";
        fs::copy(TestSupport::SourceDir() / "content/demo/FrameWork", src, fs::copy_options::recursive);
        auto pack = [&](const std::string& version, const fs::path& out) {
            Engine::Package::PackOptions o;
            o.version = version;
            // Build reports failure through its text, and an empty text means success. Throwing
            // here stops the benchmarks from running on a half-built package.
            std::string error = Engine::Package::PackageBuilder::Build(src, out, o);
            if (!error.empty()) throw std::runtime_error(error);
        };
        builtin = dir.path() / "builtin";
        pack("1_20261201T000000Z", builtin);
        same = dir.path() / "same";
        pack("1_20261202T000000Z", same);
        Write(src / "ResourceAsset/Big/blob.bin", TestSupport::Noise(kUpdateBytes));
        update = dir.path() / "update";
        pack("1_20261203T000000Z", update);
    }
};

Content& TheContent() {
    // Packed on first use and kept for the whole process. RunBoot asks for it before taking its
    // start time, so packing is never counted as boot time.
    static Content c;
    return c;
}

struct BootTimes {
    // -1 means that the moment was not observed, which Report tells apart from a real duration.
    double lobby = -1, download = -1;
};

// One client start over fresh folders; the served tree, or none (no server).
BootTimes RunBoot(const fs::path& served) {
    // Declared before the world and so destroyed after it: the server still answers while the
    // world shuts down.
    std::unique_ptr<Engine::Net::ContentServer> server;
    // Without a server the client is pointed at a local port where normally nothing listens, so
    // connections are refused at once instead of timing out.
    std::string base = "http://127.0.0.1:1";
    if (!served.empty()) {
        server = std::make_unique<Engine::Net::ContentServer>(served / "server");
        // Port 0 by convention leaves the choice to the system, so the base address is read only
        // after the start.
        if (!server->Start(0)) throw std::runtime_error("no server");
        base = server->BaseUrl();
    }
    // A new folder for each run, so files downloaded or unpacked by an earlier boot cannot shorten
    // this one.
    TestSupport::TempDir root;
    Engine::WorldOptions o;
    o.root = root.path();
    o.platform = Engine::RuntimePlatform::Android;
    Engine::World world(std::move(o));
    fs::create_directories(world.app().dataPath);
    // Puts the built-in copy where the client's data path points, standing in for an installed
    // app. This happens before the clock starts.
    fs::copy(TheContent().builtin / "BuiltinContent", fs::path(world.app().dataPath) / "BuiltinContent",
             fs::copy_options::recursive);
    // One key and value per line, separated by a tab. Both addresses derive from base, so the same
    // text serves the runs with and without a server.
    const std::string settings = "url\t" + base + "\ncdn\t" + base + "/cdn\nappVersion\t1\nappResVersion\t1\nlan\t2\nchannel\tGoogle\n";
    // The reader captures the text by value and so does not depend on this local. It is removed
    // again at the end of the run.
    Tarvik::AppSettings::SetResourceReader([settings] { return settings; });
    Tarvik::AppSettings::Reset();
    HubApp::RegisterSystem();
    auto shell = Engine::Shell::StubShell::Install({});
    Engine::Resources::SetRootPath(TestSupport::ResourcesDir());
    Engine::SceneManager::RefreshBuildScenes();

    // Taken after the copying, server start and registration, so only the boot itself is timed.
    const auto t0 = Clock::now();
    // A default time point marks an event not yet seen; the loop and the results below test for
    // it.
    Clock::time_point lobby{}, silent{}, reload{};
    // Progress is recognised purely by log text, so these strings must match the logged ones to
    // the letter, spelling included. The lobby message is matched by its beginning, the other two
    // as a whole. If the lobby message changed, each run would wait out the limit and count as
    // failed.
    const int listener = Engine::Debug::AddListener([&](const std::string& m, const std::string&, Engine::LogType) {
        if (m.rfind("lobby: started", 0) == 0) lobby = Clock::now();
        else if (m == "CoCheckResUpdate slient") silent = Clock::now();
        else if (m == "【ReloadScene】 start") reload = Clock::now();
    });
    Engine::SceneManager::LoadScene(0);
    // Gives up after 60 seconds, leaving the lobby time at -1, so a boot that hangs cannot block
    // the benchmark.
    while (lobby == Clock::time_point{} && Clock::now() - t0 < std::chrono::seconds(60)) {
        world.Tick();
        // Frames run without a pause, so this gives the server and other threads a chance to use
        // the core.
        std::this_thread::yield();
    }
    // The listener refers to locals of this function and must be gone before they are.
    Engine::Debug::RemoveListener(listener);
    BootTimes t;
    auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    if (lobby != Clock::time_point{}) t.lobby = seconds(t0, lobby);
    // Needs both moments; a boot that downloads nothing leaves the value at -1.
    if (silent != Clock::time_point{} && reload != Clock::time_point{}) t.download = seconds(silent, reload);

    // The world stops first, then the state shared across the process is cleared, so that the next
    // run starts like a new client rather than on leftovers.
    world.Shutdown();
    Tarvik::FileSystem::Get().Clear();
    Engine::Package::PackageManager::Destroy();
    Tarvik::Localization::Reset();
    Tarvik::BaseUtil::ResetModules();
    Tarvik::AppSettings::SetResourceReader(nullptr);
    Tarvik::AppSettings::Reset();
    return t;
}

void Report(benchmark::State& state, const fs::path& served) {
    Engine::Debug::SetStderrEnabled(false);
    double download = 0;
    int downloads = 0;
    for (auto _ : state) {
        BootTimes t = RunBoot(served);
        if (t.lobby < 0) {
            state.SkipWithError("the lobby did not start");
            break;
        }
        // Only the time to the lobby is reported. Building the world, copying files and tearing
        // down stay out of the result.
        state.SetIterationTime(t.lobby);
        if (t.download > 0) {
            download += t.download;
            ++downloads;
        }
    }
    // 20 MiB over the mean download time: two downloads taking 1 s together average 0.5 s and give
    // 40. Without downloads the counter is left out, which also avoids dividing by zero.
    if (downloads) state.counters["MiB/s"] = (kUpdateBytes / 1048576.0) / (download / downloads);
}

// The empty path makes RunBoot start no server.
void BM_BootFromBuiltinNoServer(benchmark::State& state) { Report(state, {}); }
void BM_BootFromBuiltinNothingNew(benchmark::State& state) { Report(state, TheContent().same); }
void BM_BootWith20MiBUpdate(benchmark::State& state) { Report(state, TheContent().update); }

}  // namespace

// The count is fixed because each iteration also repeats set-up that manual time does not show,
// and a count chosen by the library could run for long.
BENCHMARK(BM_BootFromBuiltinNoServer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BootFromBuiltinNothingNew)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BootWith20MiBUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
