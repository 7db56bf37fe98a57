// Hot reload: from a script file closed after writing to its component re-bound, with the hub's frame pace,
// through inotify and through the polling fallback. Mirrored windows: a show and hide of a LuaBaseWindow
// (replay question and server time through the script bridge) against a plain BaseWindow of the same setup.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"
#include "HUD/EasyLua/Src/EasyLuaGlobal.h"
#include "HUD/EasyLua/Src/EasyLuaTypes.h"
#include "HUD/EasyLua/Src/LuaReloader.h"
#include "HUD/TarvikMain/LuaBaseWindow.h"
#include "HUD/TarvikMain/TarvikMainTypes.h"
#include "HUD/Window/WindowTypes.h"
#include "app/ScriptWatcher.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/GameObject.h"
#include "support/EngineFixture.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Two benchmarks share the Host setup. BM_EditToRebind writes numbered Probe texts to disk, and
// the watcher callback copies the new text into the TextAsset and asks LuaReloader to reload,
// while the loop runs frames until the behaviour's instance Id changes. BM_ShowHide runs one body
// for two window types, so their difference is the cost of the script bridge. The order of set-up
// matters in both: the world comes first, then types and publishers, then the script environment,
// then objects that are activated once their script is assigned.
const char* kProbe = "---@class Probe\nProbe = {}\nfunction Probe:Value() return %d end\n";

// The fixed text is 62 characters and an int adds at most 11, so the result fits the 128-byte
// buffer with its terminator.
std::string ProbeText(int v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, kProbe, v);
    return buf;
}

// A fresh world and script environment for one benchmark run. Publishers are process-wide, so the
// list is cleared and refilled before Get(true); otherwise a second Host would add to the list of
// the first.
struct Host {
    TestSupport::TempDir dir;
    std::unique_ptr<World> world;
    Host() {
        Debug::SetStderrEnabled(false);
        world = std::make_unique<World>(TestSupport::ManualOptions(dir.path()));
        Tarvik::Main::Lua::RegisterTarvikMainTypes();
        EasyLua::EasyLuaGlobal::ClearPublishers();
        EasyLua::EasyLuaGlobal::AddPublisher(EasyLua::PublishEasyLua);
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishLuaBehaviour);
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishWindow);
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::Main::Lua::PublishTarvikMain);
        EasyLua::EasyLuaGlobal::Get(true);
    }
    ~Host() {
        // The reloader's cache is static and would outlive this Host, so it is reset while the
        // world still exists. The temporary directory goes last, because members are destroyed
        // after this body has run.
        Tarvik::LuaReloader::ResetCache();
        world.reset();
    }
    // Asks the global for its environment on each call instead of keeping a pointer, so the result
    // follows whatever Get(false) currently holds.
    Lua::LuaState& Lua() { return *EasyLua::EasyLuaGlobal::Get(false)->GetEnv(); }
};

// Each iteration: write the script, then run frames at 60 per second until the component holds a new instance.
void BM_EditToRebind(benchmark::State& state) {
    const bool poll = state.range(0) != 0;
    Host h;
    const fs::path root = h.dir.path() / "ResourceAsset";
    const fs::path file = root / "Lua/Probe.lua.txt";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << ProbeText(0);
    auto asset = std::make_unique<TextAsset>("Probe.lua", ProbeText(0));
    EasyLua::EasyLuaGlobal::Get(false)->LoadLua(asset->text());
    TextAsset* a = asset.get();
    // The lambda reads the asset when it is called, so bytes set later by the watcher callback are
    // what the next reload sees.
    Lua::Publish(h.Lua(), "Bench.ProbeText", [a] { return std::string(a->text()); });
    // A minimal smart_reload: it ignores path and opts and loads the class from the text that
    // Host.Bench.ProbeText() returns at that moment.
    h.Lua().DoString("HotReLoad = { smart_reload = function(path, opts) Host.EasyLua.EasyLuaGlobal.SLoadClass(Host.Bench.ProbeText()) end }",
                     "bench");
    GameObject* go = GameObject::Create("Probe");
    // Kept inactive until SetLuaCode has run, so the component is activated with its script
    // already assigned.
    go->SetActive(false);
    auto* b = go->AddComponent<Tarvik::LuaBehaviour>();
    b->SetLuaCode(a);
    go->SetActive(true);

    HubApp::ScriptWatcher::Options o;
    o.root = root;
    o.forcePoll = poll;
    HubApp::ScriptWatcher watcher(*h.world, o, [&](const std::vector<fs::path>& files) {
        for (const auto& f : files) {
            std::ifstream in(root / f, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            // The asset must hold the new text before Reload, since the script side takes the
            // class from the asset and not from the file.
            a->SetBytes(text);
            Tarvik::LuaReloader::Reload("Lua.Probe");
        }
    });
    const auto frame = std::chrono::microseconds(16667);
    int v = 0;
    for (auto _ : state) {
        // Read before the write, so the loop below can recognise the new instance by a different
        // Id.
        const auto before = b->GetLuaInstance()->Id();
        ++v;
        {
            // The inner scope closes and flushes the stream before t0 is taken, which keeps the
            // writing itself out of the measured time.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << ProbeText(v);
        }
        const auto t0 = std::chrono::steady_clock::now();
        auto next = t0;
        while (b->GetLuaInstance()->Id() == before) {
            h.world->RunFrames(1, 1.0 / 60);
            // Deadlines are added up from t0, so a slow frame shortens the next sleep instead of
            // shifting later frames. The result is rounded up to a frame: a re-bind in the third
            // frame reads as about 50 ms.
            next += frame;
            std::this_thread::sleep_until(next);
            if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(5)) {
                state.SkipWithError("no re-bind within 5 s");
                return;
            }
        }
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        // A new Id proves a new instance, and Value() proves that it came from the text just
        // written: the third iteration must answer 3.
        if (b->GetLuaInstance()->CallMethod<int>("Value") != v) state.SkipWithError("stale class");
    }
    state.SetLabel(poll ? "polling (1 s)" : "inotify");
}
// Arg 0 takes inotify and Arg 1 polling. The iteration count is fixed because one polled reload
// can take a large part of a second.
BENCHMARK(BM_EditToRebind)->Arg(0)->Arg(1)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

template <class W>
void BM_ShowHide(benchmark::State& state) {
    Host h;
    // Replay is fixed to false and the server time is a constant, so the answers the script side
    // gets do not vary between iterations.
    h.Lua().DoString(R"(
CmdIOLayerGame = { IsReplay = function() return false end }
TimeUtil = { TimestampServerTime = function() return 1766707200.5 end }
Util = { Log = function() end, IsScreenHorizontal = function() return true end }
---@class Panel
Panel = {}
function Panel:OnShow() self.shown = (self.shown or 0) + 1 end
function Panel:OnHide() self.hidden = (self.hidden or 0) + 1 end
)",
                     "bench");
    EasyLua::EasyLuaGlobal::Get(false)->LoadLua("---@class Panel\nPanel = {}\nfunction Panel:OnShow() end\nfunction Panel:OnHide() end\n");
    auto code = std::make_unique<TextAsset>("Panel.lua", "-- class text");
    GameObject* go = GameObject::Create("Panel");
    go->SetActive(false);
    W* w = go->AddComponent<W>();
    w->needBG = false;
    w->needEnterAnim = false;
    w->SetLuaCode(code.get());
    // The first activation happens here, outside the timed loop, and the object is inactive again
    // before the first Show.
    go->SetActive(true);
    go->SetActive(false);
    for (auto _ : state) {
        w->Show();
        w->Hide();
    }
    if (!w->GetLuaInstance()) state.SkipWithError("no script instance");
}
BENCHMARK_TEMPLATE(BM_ShowHide, Tarvik::BaseWindow);
BENCHMARK_TEMPLATE(BM_ShowHide, Tarvik::Main::Lua::LuaBaseWindow);

}  // namespace

BENCHMARK_MAIN();
