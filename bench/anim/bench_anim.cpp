// 10,000 running OutQuad float tweens stepped one frame, against a plain loop writing the same eased values.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "platform/anim/Tweens.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

using namespace Engine;

namespace {

constexpr int kTweens = 10000;

std::unique_ptr<World> MakeWorld() {
    WorldOptions o;
    o.root = std::filesystem::temp_directory_path() / "hub-bench-anim";
    o.clock = std::make_unique<ManualClock>();
    return std::make_unique<World>(std::move(o));
}

void BM_TweenStep(benchmark::State& st) {
    auto world = MakeWorld();
    std::vector<float> values(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        float* v = &values[i];
        Tweens::To([v] { return *v; }, [v](float x) { *v = x; }, 100.f + i, 1000.f)->SetEase(Ease::OutQuad);
    }
    world->RunFrames(2);  // started, start values read
    long long before = BenchSupport::Allocations();
    long long frames = 0;
    for (auto _ : st) {
        world->RunFrames(1);
        ++frames;
    }
    st.counters["allocs_per_step"] = static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(frames);
    benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_TweenStep)->Unit(benchmark::kMicrosecond);

// The same frame without tweens: what a frame costs by itself.
void BM_EmptyFrame(benchmark::State& st) {
    auto world = MakeWorld();
    for (auto _ : st) world->RunFrames(1);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainLoop(benchmark::State& st) {
    // Each value with its own start, end, duration and elapsed time, as the tweens keep them.
    std::vector<float> values(kTweens), start(kTweens), end(kTweens), duration(kTweens);
    std::vector<double> elapsed(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        end[i] = 100.f + i;
        duration[i] = 1000.f + static_cast<float>(i % 7);
    }
    EaseFunction ease = GetEaseFunction(Ease::OutQuad);
    for (auto _ : st) {
        for (int i = 0; i < kTweens; ++i) {
            elapsed[i] += 1.0 / 60.0;
            const float t = static_cast<float>(elapsed[i] / duration[i]);
            values[i] = start[i] + (end[i] - start[i]) * ease(t);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
