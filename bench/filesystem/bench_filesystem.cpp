// Set-up of a Default package with 200 class scripts: from SetUpDefaultDLCEnv's start until every class is
// registered in the class host. The "lua_share" counter is the part spent inside SLoadClass (Lua compile + run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/BaseUtil.h"
#include "BaseFrame/FileSystem/FileSystem.h"
#include "BaseFrame/FileSystem/FileSystemLua.h"
#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"
#include "HUD/EasyLua/Src/EasyLuaGlobal.h"
#include "HUD/EasyLua/Src/EasyLuaTypes.h"
#include "platform/assets/Asset.h"
#include "platform/core/Clock.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/net/ContentServer.h"
#include "platform/package/PackageAssets.h"
#include "platform/package/PackageBuilder.h"
#include "platform/package/PackageManager.h"
#include "support/EngineFixture.h"

using namespace Engine;
using namespace Tarvik;

namespace {

// The fixture builds a package of generated class scripts, serves it from a local content server
// and downloads it once; the benchmark then repeats the set-up step on the downloaded package.
// Asynchronous work advances through Pump, which runs world frames until a condition holds. The
// loader registered for SLoadClass is wrapped to add its run time to sLuaSeconds, which the
// benchmark clears and reads around each set-up. Between iterations the package is unloaded and
// the set-up flags are cleared, so that each round does the full work.
constexpr int kScripts = 200;
using Clock = std::chrono::steady_clock;
// Running sum filled by the SLoadClass wrapper. It also grows during the fixture's own work, so
// the benchmark zeroes it before each measured set-up.
double sLuaSeconds = 0;

// Creates missing parent folders first, as ofstream does not, and writes in binary so that line
// ends stay as given.
void Write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Adding 1000 keeps the names at four digits, from Cls1000 to Cls1199. The number must match the
// file name built in Env, so that file and class agree.
std::string ClassScript(int i) {
    const std::string n = "Cls" + std::to_string(1000 + i);
    return "---@class " + n + "\n" + n + " = {}\n"
           "function " + n + ":Awake() self.count = 0 self.name = '" + n + "' end\n"
           "function " + n + ":OnClick(a, b) self.count = self.count + (a or 0) * (b or 1) return self.count end\n"
           "function " + n + ":Describe() return string.format('%s:%d', self.name, self.count) end\n";
}

// The one-time fixture. A step that fails throws, because the benchmark has nothing to measure
// without a downloaded package.
struct Env {
    Env() {
        Debug::SetStderrEnabled(false);
        // The built-in resources (the class host's bootstrap) of the build tree.
        if (!std::getenv("HUB_RESOURCES")) ::setenv("HUB_RESOURCES", (TestSupport::SourceDir() / "content/resources").c_str(), 0);
        root = std::filesystem::temp_directory_path() / "hub-bench-filesystem";
        // Clears what an earlier run left in this fixed directory, so old packages or downloads
        // cannot take part.
        std::filesystem::remove_all(root);
        WorldOptions o;
        o.clock = std::make_unique<ManualClock>();
        o.root = root / "world";
        world = std::make_unique<World>(std::move(o));
        RegisterAssetTypes();
        RegisterPackageAssetTypes();
        RegisterFileSystemTypes();
        RegisterLuaBehaviourTypes();
        EasyLua::EasyLuaGlobal::ClearPublishers();
        EasyLua::EasyLuaGlobal::AddPublisher(EasyLua::PublishEasyLua);
        EasyLua::EasyLuaGlobal::AddPublisher(PublishLuaBehaviour);
        // The class host's loader, timed.
        BaseUtil::RegisterStatic<std::string(std::string)>(
            EAssemblyName::HUD, "EasyLua.EasyLuaGlobal", "SLoadClass", std::function<std::string(std::string)>([](std::string s) {
                // The timing surrounds the real loader and its result is passed on unchanged, so
                // callers see the same behaviour as without the wrapper.
                const auto t0 = Clock::now();
                std::string r = EasyLua::EasyLuaGlobal::SLoadClass(s);
                sLuaSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
                return r;
            }));

        const auto src = root / "src" / "ResourceAsset";
        // Assigns the Lua folder to one bundle named lua with the tag Lua, so the 200 scripts
        // travel together.
        Write(src / "bundles.json", R"({"bundles":[{"folder":"Lua","bundle":"lua","tags":["Lua"]}]})");
        for (int i = 0; i < kScripts; ++i) Write(src / "Lua" / ("Cls" + std::to_string(1000 + i) + ".lua.txt"), ClassScript(i));
        Write(src / "Configs/appConfigs.txt", "id\tResVersion\n1\t3\n");
        Package::PackOptions po;
        // App version 12 and resource version 3 appear again in the settings text below, and the 3
        // also in appConfigs.txt; change them together.
        po.version = "3_20261225T120000Z";
        po.appVersion = 12;
        po.resVersion = 3;
        // Build reports failure through a non-empty error text.
        if (auto err = Package::PackageBuilder::Build(root / "src", root / "out", po); !err.empty()) throw std::runtime_error(err);
        server = std::make_unique<Net::ContentServer>(root / "out" / "server");
        // The server must be started before BaseUrl() is read, since the address goes into the
        // settings text below.
        if (!server->Start(0)) throw std::runtime_error("server");
        const std::string settings = "url\t" + server->BaseUrl() + "\nappVersion\t12\nappResVersion\t3\n";
        // The text is captured by value because the reader stays registered after this constructor
        // has returned.
        AppSettings::SetResourceReader([settings] { return settings; });
        AppSettings::Reset();
        EasyLua::EasyLuaGlobal::Get(true);

        auto init = FileSystem::Get().Init();
        Pump([&] { return init.IsCompleted(); });
        // Called once the task is complete, before the Default package is requested.
        init.GetResult();
        auto dlc = FileSystem::Get().GetDefaultDLC();
        // The download runs as a coroutine of the world, so it needs the frames that Pump runs.
        Coroutine c(world->Routines().Start(dlc->UpdateAsset(), nullptr));
        Pump([&] { return c.IsDone(); });
        if (!dlc->IsFileComplete()) throw std::runtime_error("download failed");
    }
    // Tests the condition before the first frame, so finished work costs no frame. The 30 s limit
    // uses real time, because the world itself runs on a manual clock.
    template <class P>
    void Pump(P pred) {
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (!pred()) {
            if (Clock::now() > end) throw std::runtime_error("timed out");
            world->RunFrames(1);
        }
    }
    // Members are destroyed in reverse order: the server stops first, then the world goes.
    std::filesystem::path root;
    std::unique_ptr<World> world;
    std::unique_ptr<Net::ContentServer> server;
};

// Built on the first call and kept, so repeated runs of the benchmark function do not build and
// download the package again.
Env& Shared() {
    static Env e;
    return e;
}

void BM_SetUpDefaultDLCEnv200Scripts(benchmark::State& state) {
    Env& env = Shared();
    auto dlc = FileSystem::Get().GetDefaultDLC();
    double total = 0, lua = 0;
    for (auto _ : state) {
        // Unloading is preparation and stays out of the reported time. It is pumped to completion
        // before the flags are cleared and timing resumes.
        state.PauseTiming();
        // Handles released and every asset unloaded, set-up flags cleared: the next set-up loads the bundle again.
        dlc->Package()->ReleaseAll_Impl();
        auto unload = dlc->Package()->UnloadAllAssetsAsync();
        env.Pump([&] { return unload.IsCompleted(); });
        dlc->mHasInitiated = dlc->mLuaLoaded = false;
        sLuaSeconds = 0;
        state.ResumeTiming();
        // A separate clock for setup_ms, covering the call and the frames pumped until the task
        // completes.
        const auto t0 = Clock::now();
        auto t = FileSystem::Get().SetUpDefaultDLCEnv();
        env.Pump([&] { return t.IsCompleted(); });
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        lua += sLuaSeconds;
        t.GetResult();
        if (!dlc->mLuaLoaded) state.SkipWithError("scripts not loaded");
    }
    // Averages per iteration: 0.5 s over 10 iterations gives 50 ms. With 0.3 s of that spent in
    // the loader, lua_share is 0.6; the share stays 0 if no time was recorded.
    state.counters["setup_ms"] = benchmark::Counter(total * 1000 / static_cast<double>(state.iterations()));
    state.counters["lua_ms"] = benchmark::Counter(lua * 1000 / static_cast<double>(state.iterations()));
    state.counters["lua_share"] = benchmark::Counter(total > 0 ? lua / total : 0);
}
BENCHMARK(BM_SetUpDefaultDLCEnv200Scripts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
