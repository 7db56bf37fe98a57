// Loading a ball-path file (LZ4 + NRBF + typed paths) against the raw LZ4 decode of the same bytes: a full package
// file (520 paths of ~150 points) and a GridLines file ten times that size.
#include <benchmark/benchmark.h>

#include <ctime>
#include <random>
#include <vector>

#include "HUD/Common/Utils/DataPacker/LZ4/LZ4.h"
#include "HUD/Games/Zururi/BallPathFile.h"

namespace {

using Tarvik::BallPathFile;

// Builds one random path of 120 to 180 points, 150 on average. All randomness comes from the
// caller's generator, so the order of calls decides the content.
LineInfo Path(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(120, 180), step(-3, 3);
    std::vector<PointInfo> points(count(rng));
    // x starts on one of seven columns from -90 to 90 and drifts by at most 3 per point; y drops
    // by 4 each time. Even 180 points keep x within 630 of zero and y at or above -390, so the
    // casts to 16 bits lose nothing.
    int x = step(rng) * 30, y = 330;
    for (auto& p : points) {
        x += step(rng);
        y -= 4;
        p = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    }
    return LineInfo{std::move(points)};
}

// Fills every slot of every row, leaving no empty optional, with perSlot paths each. The package
// calls it with 1 row of 20 and 4 rows of 5, so its two grids hold the same number of paths.
std::vector<std::optional<GridLines>> Slots(std::mt19937& rng, int rows, int perSlot) {
    std::vector<std::optional<GridLines>> grids;
    for (int i = 0; i < rows * AllPathInfo::kSlots; ++i) {
        GridLines g;
        // Gives lines a list to push into; the arrow below must not be used on an empty optional.
        g.lines.emplace();
        for (int l = 0; l < perSlot; ++l) g.lines->push_back(Path(rng));
        grids.push_back(std::move(g));
    }
    return grids;
}

const std::vector<std::uint8_t>& PackageFile() {
    // Built on the first call and then shared, so the benchmarks decode identical bytes. The fixed
    // seed repeats the same content on each run of the same build.
    static const auto file = [] {
        std::mt19937 rng(11);
        AllPathInfo p;
        p.gridLines = Slots(rng, 1, 20);
        p.faceGridLines = Slots(rng, 4, 5);
        return BallPathFile::Compress(BallPathFile::Serialize(p));
    }();
    return file;
}

const std::vector<std::uint8_t>& RecordFile() {
    static const auto file = [] {
        std::mt19937 rng(12);
        GridLines g;
        g.lines.emplace();
        // 5200 paths in a single GridLines are ten times the package's 520, and test one long list
        // instead of many short ones.
        for (int l = 0; l < 5200; ++l) g.lines->push_back(Path(rng));
        return BallPathFile::Compress(BallPathFile::Serialize(g));
    }();
    return file;
}

const std::vector<std::uint8_t>& FileOf(int which) { return which == 0 ? PackageFile() : RecordFile(); }

void BM_RawLz4(benchmark::State& state) {
    const auto& file = FileOf(static_cast<int>(state.range(0)));
    // Declared outside the loop so that later iterations can reuse its storage.
    Tarvik::DataPacker::LZ4::Bytes out;
    std::int64_t decoded = 0;
    for (auto _ : state) {
        decoded = Tarvik::DataPacker::LZ4::DecodeFromLuaStr(file, out, static_cast<int>(file.size()) * 10);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts decoded bytes, not compressed ones, so the rate can be compared with the one from
    // BM_LoadPaths.
    state.SetBytesProcessed(state.iterations() * decoded);
}

void BM_LoadPaths(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const auto& file = FileOf(which);
    std::vector<std::uint8_t> stream;
    std::string error;
    // Run once, untimed, only to learn the decoded size for the byte rate. The timed loop starts
    // again from the compressed file.
    BallPathFile::Decompress(file, stream, error);
    for (auto _ : state) {
        auto root = BallPathFile::ReadFile(file, error);
        if (!root) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}

// CPU seconds used by the calling thread alone: time spent preempted is not counted, nor is work
// done on other threads.
double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Both in turn, each iteration: the ratio of their thread CPU times stays fair while the machine's load changes.
void BM_LoadOverRawLz4(benchmark::State& state) {
    const auto& file = FileOf(static_cast<int>(state.range(0)));
    Tarvik::DataPacker::LZ4::Bytes out;
    std::string error;
    double raw = 0, load = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpu();
        benchmark::DoNotOptimize(Tarvik::DataPacker::LZ4::DecodeFromLuaStr(file, out, static_cast<int>(file.size()) * 10));
        // t1 closes the raw measurement and opens the load measurement, so no time falls between
        // the two.
        const double t1 = ThreadCpu();
        auto root = BallPathFile::ReadFile(file, error);
        if (!root) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(root);
        // Freed before the clock is read again, so the cost of releasing the loaded paths counts
        // as part of the load.
        root.reset();
        load += ThreadCpu() - t1;
        raw += t1 - t0;
    }
    // Seconds summed over all iterations become a mean in milliseconds: 0.5 s over 100 iterations
    // gives 5.
    state.counters["raw_ms"] = 1e3 * raw / static_cast<double>(state.iterations());
    state.counters["load_ms"] = 1e3 * load / static_cast<double>(state.iterations());
    // Total over total, so long iterations weigh more than short ones. 0.6 s of loading against
    // 0.2 s of raw decoding gives 3.
    state.counters["ratio"] = load / raw;
}

}  // namespace

// 0: package file, 1: GridLines file ten times that size. MB/s count decoded bytes.
BENCHMARK(BM_RawLz4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPaths)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOverRawLz4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
