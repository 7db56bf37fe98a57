// Frame overhead per behaviour and routine resumption cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

// The increment is about the least an Update can do, so the measured time is nearly all the cost
// of reaching it.
struct Empty : MonoBehaviour {
    int n = 0;
    void Update() override { ++n; }
};

// dir is declared before world and so is destroyed after it: the folder still exists while the
// world shuts down.
struct WorldHolder {
    TestSupport::TempDir dir;
    std::unique_ptr<World> world;
    WorldHolder() {
        Debug::SetStderrEnabled(false);
        world = std::make_unique<World>(TestSupport::ManualOptions(dir.path()));
    }
};

void BM_TickPerBehaviour(benchmark::State& state) {
    WorldHolder h;
    const int n = static_cast<int>(state.range(0));
    // Each behaviour gets a GameObject of its own, so the cost per behaviour includes that of
    // walking the objects.
    for (int i = 0; i < n; ++i) GameObject::Create("b")->AddComponent<Empty>();
    // Two untimed frames keep first-frame work out of the loop.
    h.world->RunFrames(2);
    for (auto _ : state) h.world->RunFrames(1, 0.001);  // below the fixed step: no FixedUpdate work
    state.SetItemsProcessed(state.iterations() * n);
    // Inverting the rate gives CPU seconds per behaviour per frame: 1000 frames of 100 behaviours
    // in 1 ms come to 1e-8 s, shown as 10n.
    state.counters["ns_per_behaviour"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickPerBehaviour)->Arg(100)->Arg(10000)->Arg(100000);

// The same objects updated by a plain loop of virtual calls.
void BM_PlainVirtualLoop(benchmark::State& state) {
    WorldHolder h;
    const int n = static_cast<int>(state.range(0));
    std::vector<Behaviour*> list;
    // Held as base pointers so that each call below goes through the virtual table, as it would in
    // a frame. The world exists but runs no frames here.
    for (int i = 0; i < n; ++i) list.push_back(GameObject::Create("b")->AddComponent<Empty>());
    for (auto _ : state) {
        for (Behaviour* b : list) b->Update();
        // Makes the compiler treat the counters as read, so it cannot merge or drop the increments
        // across iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_behaviour"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(100)->Arg(10000)->Arg(100000);

struct Host : MonoBehaviour {};

// Never returns, so each routine costs exactly one resumption per frame for as long as the
// benchmark runs.
Routine Forever() {
    for (;;) co_await NextFrame{};
}

// 1e9 seconds is over 31 years; in steps of 0.001 s the wait cannot end during a run, so only the
// check is measured.
Routine Waiting() { co_await WaitForSeconds{1e9f}; }

// Per routine per frame: a next-frame routine resumed, or a timed one checked and left waiting.
void BM_RoutineResume(benchmark::State& state) {
    WorldHolder h;
    const int n = static_cast<int>(state.range(0));
    auto* host = GameObject::Create("h")->AddComponent<Host>();
    // The second argument picks the kind: 1 starts next-frame routines, 0 timed ones. All of them
    // run on the one host.
    for (int i = 0; i < n; ++i) host->StartCoroutine(state.range(1) ? Forever() : Waiting());
    h.world->RunFrames(1);
    for (auto _ : state) h.world->RunFrames(1, 0.001);
    state.counters["ns_per_routine"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->Args({10000, 1})->Args({10000, 0});

}  // namespace

BENCHMARK_MAIN();
