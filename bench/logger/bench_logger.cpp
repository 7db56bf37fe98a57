// The asynchronous file logger under load: 4 threads log 100,000 messages/s in total while the main thread
// ticks frames; reports the tick time the logger adds (message delivery and queueing happen in the tick).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BaseFrame/GameStarter/DebugSceneReference/Logger/AsyncLogger.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "support/EngineFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Producer threads call Debug::Log at a set pace while the main thread ticks the world and times
// each tick, sleeping between frames outside the timed part. The logger must exist before the
// producers start, and the producers must be joined before the world shuts down. Rates come from
// counter differences over the run's wall time; tick figures come from the list of single
// measurements.
void BM_AsyncLoggerUnderLoad(benchmark::State& state) {
    // Each thread logs rate / 4 / 1000 messages per 1 ms slice, so 100000 gives 25. The division
    // is in integers: rates below 4000 would produce nothing.
    const int rate = static_cast<int>(state.range(0));  // messages per second, all threads together
    constexpr int kThreads = 4;
    constexpr auto kFrame = std::chrono::microseconds(16667);
    Engine::Debug::SetStderrEnabled(false);
    TestSupport::TempDir dir;
    Engine::WorldOptions options;
    options.root = dir.path();
    auto world = std::make_unique<Engine::World>(std::move(options));
    auto* logger = Engine::GameObject::Create("Logger")->AddComponent<Tarvik::AsyncLogger>();

    std::atomic<bool> stop{false};
    std::atomic<long long> produced{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            // Paced in 1 ms slices.
            const int perSlice = rate / kThreads / 1000;
            // Slices are scheduled from an absolute time, so a thread that was held up catches up
            // and the average rate is kept.
            auto next = Clock::now();
            long long n = 0;
            // Relaxed order is enough, as the flag protects no other data and join() provides the
            // final synchronisation.
            while (!stop.load(std::memory_order_relaxed)) {
                for (int i = 0; i < perSlice; ++i)
                    Engine::Debug::Log("worker " + std::to_string(t) + " message " + std::to_string(n++));
                // Added once per slice rather than per message, which keeps contention on the
                // shared counter low.
                produced.fetch_add(perSlice, std::memory_order_relaxed);
                next += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(next);
            }
        });
    }

    std::vector<double> ticks;
    // A baseline, so that messages queued before the run do not count as delivered.
    const size_t queuedBefore = logger->QueuedCount();
    const auto start = Clock::now();
    auto frameStart = start;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        world->Tick();
        // The clock is read before the sleep, so waiting for the next frame is not part of the
        // tick. SetIterationTime takes seconds, hence the division below.
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ticks.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        frameStart += kFrame;
        std::this_thread::sleep_until(frameStart);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    // After the joins no thread is logging, so the counters are final and the world can be shut
    // down.
    for (auto& th : producers) th.join();
    const double delivered = static_cast<double>(logger->QueuedCount() - queuedBefore);

    std::vector<double> sorted = ticks;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : ticks) sum += v;
    state.counters["produced_per_s"] = static_cast<double>(produced.load()) / seconds;
    state.counters["queued_per_s"] = delivered / seconds;
    state.counters["tick_mean_ms"] = sum / static_cast<double>(ticks.size());
    // With 300 ticks the index is 297, the third largest value. The index stays below the size for
    // any non-empty list.
    state.counters["tick_p99_ms"] = sorted[sorted.size() * 99 / 100];
    state.counters["tick_max_ms"] = sorted.back();
    world->Shutdown();  // writes every queued entry
    world.reset();
}
// 300 frames of 16.667 ms make a run of about 5 s; the sleeps do not appear in the reported time.
BENCHMARK(BM_AsyncLoggerUnderLoad)->Arg(100000)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// Main-thread cost of one logged message reaching the queue.
void BM_AsyncLoggerOnLog(benchmark::State& state) {
    Engine::Debug::SetStderrEnabled(false);
    TestSupport::TempDir dir;
    Engine::WorldOptions options;
    options.root = dir.path();
    auto world = std::make_unique<Engine::World>(std::move(options));
    auto* logger = Engine::GameObject::Create("Logger")->AddComponent<Tarvik::AsyncLogger>();
    const std::string msg = "a typical log message of moderate length, id 123456";
    // Logs from the main thread with no tick in between, so the time is that of the call itself.
    for (auto _ : state) Engine::Debug::Log(msg);
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(logger->QueuedCount());
    // The logger goes before the world, so its teardown still has a living world around it.
    Engine::Object::DestroyImmediate(logger->gameObject());
    world.reset();
}
BENCHMARK(BM_AsyncLoggerOnLog);

// The logger's own share: building the entry and queueing it.
void BM_AsyncLoggerEntryOnly(benchmark::State& state) {
    Engine::Debug::SetStderrEnabled(false);
    TestSupport::TempDir dir;
    Engine::WorldOptions options;
    options.root = dir.path();
    auto world = std::make_unique<Engine::World>(std::move(options));
    auto* logger = Engine::GameObject::Create("Logger")->AddComponent<Tarvik::AsyncLogger>();
    const std::string msg = "a typical log message of moderate length, id 123456";
    // Calls the handler directly, leaving out Debug::Log. The gap to the previous benchmark is
    // what the log call adds on top of the logger.
    for (auto _ : state) logger->OnLog(msg, "", Engine::LogType::Log);
    state.SetItemsProcessed(state.iterations());
    Engine::Object::DestroyImmediate(logger->gameObject());
    world.reset();
}
BENCHMARK(BM_AsyncLoggerEntryOnly);

}  // namespace

BENCHMARK_MAIN();
