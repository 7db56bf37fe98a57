// Package manager hot paths: many small sync loads from one bundle, one large entry read, a parallel download.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/assets/TextAsset.h"
#include "platform/net/ContentServer.h"
#include "platform/package/BundleFile.h"
#include "platform/package/ContentFiles.h"
#include "platform/package/PackageBuilder.h"
#include "platform/package/PackageManager.h"
#include "platform/package/ResourceDownloaderOperation.h"
#include "support/EngineFixture.h"

using namespace Engine;
using namespace Engine::Package;

namespace {

// Times package loading, bundle reading and downloading on content that is generated on the spot,
// with a plain read and curl as yardsticks. Env holds the world and the package manager, and its
// Wait drives asynchronous operations by running frames. The load and download benchmarks write
// sources, pack them, initialise a package and update its manifest, in that order, before timing
// starts. They clear what the previous round left behind while the timer is paused.
void Write(const std::filesystem::path& p, const std::string& s) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

// The library may call a benchmark function several times to settle on an iteration count, and
// each call builds a new Env. The manager is therefore torn down with it, before the world it was
// initialised under; the folder goes last because it is declared first.
struct Env {
    TestSupport::TempDir dir;
    std::unique_ptr<World> world;
    Env() {
        world = std::make_unique<World>(TestSupport::ManualOptions(dir.path()));
        PackageManager::Initialize();
    }
    ~Env() {
        PackageManager::Destroy();
        world.reset();
    }
    // Runs frames until op reports that it is done, sleeping 50 microseconds after each so that
    // other threads get the processor. Done does not mean succeeded: a caller that cares must
    // check the status, as the download benchmark does.
    template <class Op>
    void Wait(const std::shared_ptr<Op>& op) {
        while (!op->IsDone()) {
            world->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    // Packs src into out under the version name 1_bench, which the callers later pass to
    // UpdatePackageManifestAsync. Build returns an empty string on success; any other text is
    // thrown as an exception.
    void Pack(const std::filesystem::path& src) {
        PackOptions o;
        o.version = "1_bench";
        o.appVersion = 1;
        o.resVersion = 1;
        if (auto err = PackageBuilder::Build(src, dir.path() / "out", o); !err.empty()) throw std::runtime_error(err);
    }
};

void BM_SyncLoad1000TextAssets(benchmark::State& state) {
    Env env;
    auto src = env.dir.path() / "src/ResourceAsset";
    Write(src / "bundles.json", R"({"bundles":[{"folder":"Lua","bundle":"lua","tags":["Lua"]}]})");
    std::vector<std::string> locations;
    for (int i = 0; i < 1000; ++i) {
        Write(src / ("Lua/S" + std::to_string(i) + ".lua.txt"), "local x = " + std::to_string(i) + " -- a small script\n");
        // The location drops the .txt ending and gains the package name: Lua/S7.lua.txt is loaded
        // as Default/Lua/S7.lua.
        locations.push_back("Default/Lua/S" + std::to_string(i) + ".lua");
    }
    env.Pack(env.dir.path() / "src");
    std::filesystem::create_directories(env.dir.path() / "Data");
    std::filesystem::copy(env.dir.path() / "out/BuiltinContent", env.dir.path() / "Data/BuiltinContent",
                          std::filesystem::copy_options::recursive);
    auto* pkg = PackageManager::CreatePackage("Default");
    OfflinePlayModeParameters p;
    p.buildinFileSystemParameters = FileSystemParameters::CreateDefaultBuildinFileSystemParameters();
    env.Wait(pkg->InitializeAsync(p));
    env.Wait(pkg->UpdatePackageManifestAsync("1_bench"));
    for (auto _ : state) {
        std::vector<AssetHandle> handles;
        handles.reserve(locations.size());
        for (const auto& l : locations) {
            handles.push_back(pkg->LoadAssetSync<TextAsset>(l));
            benchmark::DoNotOptimize(handles.back().AssetObject());
        }
        // Releasing and unloading stay out of the timing. The handles go first, so that their
        // assets count as unused when the unload runs.
        state.PauseTiming();
        for (auto& h : handles) h.Release();
        env.Wait(pkg->UnloadUnusedAssetsAsync());  // next round opens the bundle again
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SyncLoad1000TextAssets)->Unit(benchmark::kMillisecond);

constexpr size_t kLarge = 50u << 20;

struct LargeFiles {
    TestSupport::TempDir dir;
    std::filesystem::path bundle = dir.path() / "large.bundle", plain = dir.path() / "large.bin";
    LargeFiles() {
        std::string bytes(kLarge, '\0');
        // 31 is odd, so the low byte runs through 256 values before it repeats: 0, 31, 62, and 23
        // at i = 9.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
        BundleWriter w;
        // The first entry added, which BM_ReadLargeEntry reads back as index 0.
        w.Add("large", "P/large", "TextAsset", bytes);
        Write(bundle, w.Build());
        Write(plain, bytes);
    }
};
LargeFiles& Large() {
    static LargeFiles f;
    return f;
}

void BM_ReadLargeEntry(benchmark::State& state) {
    BundleReader r;
    std::string err;
    // An error reported before the loop makes the loop run zero times.
    if (!r.Open(Large().bundle, err)) state.SkipWithError(err.c_str());
    for (auto _ : state) {
        std::string out;
        r.Read(0, out, err);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLarge));
}
BENCHMARK(BM_ReadLargeEntry)->Unit(benchmark::kMillisecond);

// The baseline: one read() of the same bytes into a string.
void BM_PlainRead(benchmark::State& state) {
    for (auto _ : state) {
        std::string out(kLarge, '\0');
        int fd = ::open(Large().plain.c_str(), O_RDONLY);
        size_t done = 0;
        // read may return fewer bytes than asked for, so reading goes on from done; end of file or
        // an error ends the loop.
        while (done < out.size()) {
            ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLarge));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// env is declared before server, so the server is gone before the folder it serves is deleted.
struct DownloadSite {
    Env env;
    std::unique_ptr<Net::ContentServer> server;
    std::vector<std::string> files;
    DownloadSite() {
        auto src = env.dir.path() / "src/ResourceAsset";
        Write(src / "bundles.json", R"({"raw":true})");
        for (int i = 0; i < 200; ++i) {
            std::string bytes(100 * 1024, static_cast<char>(i));
            // Fill and first byte together hold i, so contents differ: file 5 is a zero followed
            // by fives. Past 255 the fill repeats and the first byte tells files apart.
            bytes[0] = static_cast<char>(i >> 8);
            Write(src / ("Files/f" + std::to_string(i) + ".bin"), bytes);
        }
        env.Pack(env.dir.path() / "src");
        server = std::make_unique<Net::ContentServer>(env.dir.path() / "out/server");
        server->Start(0);
        // The packed names are read from the output folder, because the curl benchmark has to list
        // them itself. The path must match the one in Base().
        for (const auto& e : std::filesystem::directory_iterator(env.dir.path() / "out/server/android/Default/1.1.0.0"))
            if (e.path().extension() == ".bin") files.push_back(e.path().filename().string());
    }
    std::string Base() const { return server->BaseUrl() + "/android/Default/1.1.0.0"; }
};

void BM_Download200x100KiB_10Concurrent(benchmark::State& state) {
    DownloadSite site;
    auto* pkg = PackageManager::CreatePackage("Default");
    HostPlayModeParameters p;
    p.cacheFileSystemParameters = FileSystemParameters::CreateDefaultCacheFileSystemParameters(
        std::make_shared<FixedRemoteServices>(site.Base(), site.Base()));
    site.env.Wait(pkg->InitializeAsync(p));
    site.env.Wait(pkg->UpdatePackageManifestAsync("1_bench"));
    for (auto _ : state) {
        // With the cached bundles deleted before the downloader is created, each round fetches the
        // whole set again.
        state.PauseTiming();
        std::filesystem::remove_all(pkg->CacheRoot() / "Bundles");
        std::filesystem::create_directories(pkg->CacheRoot() / "Bundles");
        auto d = pkg->CreateResourceDownloader(10, 3, 60);
        state.ResumeTiming();
        d->BeginDownload();
        site.env.Wait(d);
        if (d->Status() != EOperationStatus::Succeed) state.SkipWithError(d->Error().c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 200 * 100 * 1024));
}
BENCHMARK(BM_Download200x100KiB_10Concurrent)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same files fetched one after another by the curl tool (one process, reused connection).
void BM_CurlSequential200x100KiB(benchmark::State& state) {
    DownloadSite site;
    auto config = site.env.dir.path() / "curl.cfg";
    {
        // The inner scope closes the file before curl reads it. Each url line has its own output
        // line, or that body would go to standard output.
        std::ofstream c(config);
        for (const auto& f : site.files) c << "url = \"" << site.Base() << "/" << f << "\"\noutput = \"/dev/null\"\n";
    }
    const std::string cmd = "curl -s -K " + config.string();
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 200 * 100 * 1024));
}
BENCHMARK(BM_CurlSequential200x100KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
