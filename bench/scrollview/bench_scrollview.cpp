// A vertical InfinityScrollView (1000 px viewport, 50 px items) scrolling 7 px a frame with a real Lua item
// script, at 100, 10,000 and 1,000,000 items, against a plain loop that positions the same holders and makes the
// same Lua binds. Also the count changes from Lua on a million items.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"
#include "HUD/Common/UI/InfinityScrollView.h"
#include "HUD/Common/UI/ListsLua.h"
#include "HUD/EasyLua/Src/EasyLuaGlobal.h"
#include "HUD/EasyLua/Src/EasyLuaTypes.h"
#include "bench/support/BenchSupport.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UILua.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

// The script does one property read and one table write, so a bind's cost is mostly the call from
// C++ into Lua.
const char* kRow = R"(---@class Row
Row = {}
function Row:OnUpdateViewsHolder(holder) self.index = holder.ItemIndex end
)";

// Both list benchmarks build this same setup, so the list and the hand-written loop share one
// template, script and content rect. The template is 50 px high and the viewport 1000 px, the
// sizes PlainFrame repeats as literals: change them together.
struct Scene {
    TestSupport::TempDir dir;
    std::unique_ptr<World> world;
    std::unique_ptr<TextAsset> code;
    RectTransform* viewport = nullptr;
    RectTransform* content = nullptr;
    RectTransform* tpl = nullptr;
    InfinityScrollView* list = nullptr;

    Scene() {
        Debug::SetStderrEnabled(false);
        world = std::make_unique<World>(TestSupport::ManualOptions(dir.path()));
        RegisterListsTypes();
        // The publisher list is emptied first, since each benchmark run builds a new Scene in the
        // same process and would otherwise add the same four again.
        EasyLua::EasyLuaGlobal::ClearPublishers();
        EasyLua::EasyLuaGlobal::AddPublisher(EasyLua::PublishEasyLua);
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishLuaBehaviour);
        EasyLua::EasyLuaGlobal::AddPublisher(PublishUI);
        EasyLua::EasyLuaGlobal::AddPublisher(PublishLists);
        EasyLua::EasyLuaGlobal::Get(true)->LoadLua(kRow);
        // The class itself came from kRow just above. The text "x" is no Lua program; the asset's
        // name carries the class name Row.
        code = std::make_unique<TextAsset>("Row.lua.txt", "x");
        viewport = NewRect("viewport", {300, 1000}, nullptr);
        content = NewRect("content", {300, 0}, viewport);
        tpl = NewRect("row", {300, 50}, content);
        // Switched off before the script is added and never switched on here: the template is a
        // pattern for holders, not a visible row.
        tpl->gameObject()->SetActive(false);
        auto* script = tpl->gameObject()->AddComponent<Tarvik::LuaBehaviour>();
        script->SetLuaCode(code.get());
        tpl->gameObject()->AddComponent<LuaUpdateViewsHolder>()->Actor = script;
        list = viewport->gameObject()->AddComponent<InfinityScrollView>();
        list->mParams.content = content;
        list->mParams.itemTemplate = tpl;
        // Content and template are assigned before this call, and every SetCount comes after it.
        list->CheckInit();
        // The Lua chunks of the two count benchmarks reach the list through this global.
        Lua().SetGlobal("list", list);
    }
    // The world goes first, by hand. Members die in reverse order, so without this the code asset
    // would be gone while the script that was given its pointer still existed.
    ~Scene() { world.reset(); }
    static Lua::LuaState& Lua() { return *EasyLua::EasyLuaGlobal::Get(true)->GetEnv(); }
    static RectTransform* NewRect(const char* name, Vector2 size, RectTransform* parent) {
        auto* rt = GameObject::Create(name)->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        if (parent) rt->SetParent(parent, false);
        return rt;
    }
};

// Back and forth between the ends, 7 px a frame.
struct Scroller {
    double offset = 0, step = 7;
    // A step that would leave [0, max] is turned round and taken from the previous offset. With
    // max 4000, 3997 + 7 = 4004 is too far, so step becomes -7 and the offset 4004 - 14 = 3990.
    // Needs max of at least 7, or the turned step lands outside as well.
    double Next(double max) {
        offset += step;
        if (offset > max || offset < 0) {
            step = -step;
            offset += 2 * step;
        }
        return offset;
    }
};

// One iteration is one frame. A row enters about every 50 / 7 = 7.1 frames, so roughly 0.14 binds
// per frame is the least the scrolling needs.
void BM_ScrollFrame(benchmark::State& state) {
    Scene s;
    const int n = static_cast<int>(state.range(0));
    s.list->SetCount(n);
    const double max = s.list->GetContentSize() - s.list->GetViewportSize();
    Scroller sc;
    for (int i = 0; i < 200; ++i) s.list->SetScrollOffset(sc.Next(max));  // warm: holders made, scratch sized
    // Both baselines are read after the warm-up, so the counters hold only what the timed frames
    // added.
    const long long before = BenchSupport::Allocations();
    const int64_t binds = s.list->BindsCount();
    for (auto _ : state) s.list->SetScrollOffset(sc.Next(max));
    state.counters["allocs/frame"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
    state.counters["binds/frame"] =
        static_cast<double>(s.list->BindsCount() - binds) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScrollFrame)->Arg(100)->Arg(10000)->Arg(1000000);

// The same work by hand: the visible rows' holders placed at their item's offset, rebound with the same Lua call
// when their item changes. One frame is a call, as SetScrollOffset is (both can be counted by a profiler).
constexpr int kVisible = 21;

// At most 21 rows show at once: 1000 / 50 = 20 whole ones, plus one when the offset cuts the first
// row. Returns the number of rebinds.
[[gnu::noinline]] long long PlainFrame(const std::vector<std::unique_ptr<InfinityItemViewHolder>>& holders, int n,
                                       double o) {
    long long binds = 0;
    const int first = static_cast<int>(o / 50);
    for (int k = 0; k < kVisible; ++k) {
        const int item = first + k;
        if (item >= n || item * 50.0 >= o + 1000) break;
        // Any 21 consecutive items fall on different holders, and an item keeps its holder while
        // in view. When item 21 enters it takes holder 0, which item 0 has just left.
        InfinityItemViewHolder* h = holders[static_cast<size_t>(item % kVisible)].get();
        if (h->ItemIndex != item) {
            // Set before the Lua call, because the script reads ItemIndex from the holder.
            h->ItemIndex = item;
            h->LuaViewsHolder->OnUpdateViewsHolder(h);
            ++binds;
        }
        RectTransform* r = h->root.get();
        // At o = 120 the first item is 2, placed at y = 20, partly above the top edge, and item 3
        // sits at -30. The subtraction is done in double: a million items reach 50,000,000 px,
        // where neighbouring floats are 4 apart.
        r->SetAnchoredPosition({0, static_cast<float>(-(item * 50.0 - o))});
        r->SetSizeDelta({0, 50});
    }
    return binds;
}

void BM_PlainLoop(benchmark::State& state) {
    Scene s;
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<InfinityItemViewHolder>> holders;
    // The holders are made before the allocation count is read, so their cost stays out of
    // allocs/frame.
    for (int i = 0; i < kVisible; ++i) {
        auto h = std::make_unique<InfinityItemViewHolder>();
        h->Init(s.tpl, s.content, i);
        holders.push_back(std::move(h));
    }
    const double max = n * 50.0 - 1000;
    Scroller sc;
    const long long before = BenchSupport::Allocations();
    long long binds = 0;
    for (auto _ : state) binds += PlainFrame(holders, n, sc.Next(max));
    state.counters["allocs/frame"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
    state.counters["binds/frame"] = static_cast<double>(binds) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlainLoop)->Arg(100)->Arg(10000)->Arg(1000000);

void BM_SetCountMillionFromLua(benchmark::State& state) {
    Scene s;
    // The chunk is compiled once, outside the loop. The first call takes the list from empty to a
    // million; later calls set the same count again.
    auto run = Scene::Lua().Load("list:SetCount(1000000)", "bench");
    for (auto _ : state) run.Call();
}
BENCHMARK(BM_SetCountMillionFromLua)->Unit(benchmark::kMillisecond);

void BM_InsertAtStartOfMillionFromLua(benchmark::State& state) {
    Scene s;
    s.list->SetCount(1000000);
    auto insert = Scene::Lua().Load("list:Insert(0, 1)", "bench");
    for (auto _ : state) {
        insert.Call();
        // The inserted item is taken out again off the clock, so each timed Insert starts from
        // exactly 1,000,000 items.
        state.PauseTiming();
        s.list->RemoveRange(0, 1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertAtStartOfMillionFromLua)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
