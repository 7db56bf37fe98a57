// A 1,000-glyph text's mesh rebuilt as the canvas rebuilds it (Graphic::BuildMesh into the kept lists), plain and
// through MultiplyGradientColor with 4 keys (three bands a quad: twice the vertices, three times the triangles).
// Counts the heap allocations per rebuild once the kept storage has grown.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "HUD/Components/MultiplyGradientColor.h"
#include "bench/support/BenchSupport.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/UIUpdate.h"
#include "support/EngineFixture.h"

namespace {
using namespace Engine;

constexpr int kGlyphs = 1000;

struct Scene {
    TestSupport::TempDir dir;
    std::unique_ptr<World> world;
    Text* text = nullptr;
    MultiplyGradientColor* fx = nullptr;
    std::vector<UIVertex> keptVertices;
    std::vector<uint32_t> keptIndices;

    Scene() {
        world = std::make_unique<World>(TestSupport::ManualOptions(dir.path()));
        Screen::SetResolution(1280, 720);
        RegisterUITypes();
        auto* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        auto* go = GameObject::Create("Title", canvas->transform());
        go->AddComponent<RectTransform>()->SetSizeDelta({1200, 700});
        text = go->AddComponent<Text>();
        std::string s;
        for (int i = 0; i < kGlyphs; ++i) s += static_cast<char>('A' + i % 26);
        text->SetText(s);
        fx = go->AddComponent<MultiplyGradientColor>();
        fx->gradientColor.SetColorKeys({{Color(1, 0, 0, 1), 0}, {Color(0, 1, 0, 1), 0.25f},
                                        {Color(0, 0, 1, 1), 0.75f}, {Color(1, 1, 1, 1), 1}});
        UIUpdate::BeforeDraw();  // lays the text out once
    }

    // One rebuild as the canvas does it; returns the allocations it made.
    long long Rebuild(bool effect) {
        if (fx->enabled() != effect) fx->SetEnabled(effect);
        const long long before = BenchSupport::Allocations();
        text->BuildMesh(keptVertices, keptIndices);
        return BenchSupport::Allocations() - before;
    }
};

Scene& TheScene() {
    static Scene s;
    return s;
}

void Rebuilds(benchmark::State& state, bool effect) {
    Scene& s = TheScene();
    s.Rebuild(effect);  // the kept storage grows once
    long long allocs = 0, n = 0;
    for (auto _ : state) {
        allocs += s.Rebuild(effect);
        ++n;
    }
    state.counters["vertices"] = static_cast<double>(s.keptVertices.size());
    state.counters["allocsPerRebuild"] = n ? static_cast<double>(allocs) / static_cast<double>(n) : 0;
}

void BM_TextMeshRebuild(benchmark::State& state) { Rebuilds(state, false); }
BENCHMARK(BM_TextMeshRebuild)->Unit(benchmark::kMicrosecond);

void BM_TextMeshRebuildWithGradient(benchmark::State& state) { Rebuilds(state, true); }
BENCHMARK(BM_TextMeshRebuildWithGradient)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
