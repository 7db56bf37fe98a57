// Forwarding engine events to bound script instances.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"
#include "HUD/EasyLua/Src/EasyLuaGlobal.h"
#include "HUD/EasyLua/Src/EasyLuaTypes.h"
#include "platform/assets/TextAsset.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

// Sets up n active objects, each with a script behaviour bound to the Lua class Tick, whose Update
// counts in a field of its own instance.
struct Scene {
    TestSupport::TempDir dir;
    std::unique_ptr<World> world;
    std::unique_ptr<TextAsset> code;
    std::vector<Tarvik::LuaUpdateBehaviour*> items;

    explicit Scene(int n) {
        Debug::SetStderrEnabled(false);
        world = std::make_unique<World>(TestSupport::ManualOptions(dir.path()));
        Tarvik::RegisterLuaBehaviourTypes();
        // The publisher list is shared by the process, so entries from an earlier Scene are
        // removed before the two needed here are added.
        EasyLua::EasyLuaGlobal::ClearPublishers();
        EasyLua::EasyLuaGlobal::AddPublisher(EasyLua::PublishEasyLua);
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishLuaBehaviour);
        EasyLua::EasyLuaGlobal::Get(true)->LoadLua(
            "---@class Tick\nTick = {}\nfunction Tick:Update() self.n = (self.n or 0) + 1 end");
        // The Tick table comes from the LoadLua call above, not from this asset, whose text is
        // just "x".
        code = std::make_unique<TextAsset>("Tick.lua.txt", "x");
        for (int i = 0; i < n; ++i) {
            GameObject* go = GameObject::Create("t");
            // Kept inactive until the code is set, so the behaviour already has its script when it
            // is activated.
            go->SetActive(false);
            auto* b = go->AddComponent<Tarvik::LuaUpdateBehaviour>();
            b->SetLuaCode(code.get());
            go->SetActive(true);
            items.push_back(b);
        }
        // Start-up work happens in these untimed frames, as does the first LateUpdate miss, so the
        // benchmarks measure only the settled state.
        world->RunFrames(2);
    }
    // The world must go first: its behaviours were given a raw pointer to code, which by member
    // order would otherwise be destroyed before the world.
    ~Scene() {
        items.clear();
        world.reset();
    }
};

// One frame: "Update", "LateUpdate" and "OnGUI" reach every instance; only "Update" is implemented.
void BM_FrameWith10kScriptBehaviours(benchmark::State& state) {
    Scene s(10000);
    // A step of 0.001 s per frame; the result covers the frame loop as well as the forwarding to
    // Lua.
    for (auto _ : state) s.world->RunFrames(1, 0.001);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameWith10kScriptBehaviours)->Unit(benchmark::kMillisecond);

void BM_ImplementedEvent(benchmark::State& state) {
    Scene s(1000);
    // Calls the behaviours directly, without a frame, so the figure is the cost of forwarding plus
    // the small Lua function. One iteration makes 1000 calls.
    for (auto _ : state)
        for (auto* b : s.items) b->Update();
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ImplementedEvent);

// A per-frame hook the script lacks (a flag after the first miss).
void BM_MissingFrameEvent(benchmark::State& state) {
    Scene s(1000);
    for (auto _ : state)
        for (auto* b : s.items) b->LateUpdate();
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MissingFrameEvent);

// Any other event the script lacks: one map lookup.
void BM_MissingNamedEvent(benchmark::State& state) {
    Scene s(1000);
    for (auto _ : state)
        for (auto* b : s.items) b->CallLua("OnApplicationPause", true);
    // The argument is passed along although no handler exists, so the figure includes handing it
    // over as well as the failed lookup.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MissingNamedEvent);

}  // namespace

BENCHMARK_MAIN();
