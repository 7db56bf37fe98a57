// Laying out and meshing 100 texts in a vertical list (what the canvas asks before a draw): unchanged frames,
// which rebuild nothing, against frames where every text changed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/UIUpdate.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

struct Scene {
    TestSupport::TempDir dir;
    std::unique_ptr<World> world;
    std::vector<Text*> texts;
    VertexHelper vh;
    int rebuilt = 0;

    Scene() {
        Debug::SetStderrEnabled(false);
        world = std::make_unique<World>(TestSupport::ManualOptions(dir.path()));
        RegisterUITypes();
        auto* list = GameObject::Create("list")->AddComponent<RectTransform>();
        list->SetSizeDelta({600, 0});
        auto* group = list->gameObject()->AddComponent<VerticalLayoutGroup>();
        group->SetChildControlHeight(true);
        group->SetChildControlWidth(true);
        group->SetChildForceExpandHeight(false);
        list->gameObject()->AddComponent<ContentSizeFitter>()->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
        for (int i = 0; i < 100; ++i) {
            auto* go = GameObject::Create("row");
            go->AddComponent<RectTransform>()->SetParent(list, false);
            auto* t = go->AddComponent<Text>();
            t->SetFontSize(24);
            t->SetText(Line(i, 0));
            texts.push_back(t);
        }
        // The first frame meshes all 100 new texts, so the timed loops start with nothing dirty.
        Frame();
    }
    // Line(2, 1) gives "Player 15 joined the room, 欢迎回来 (1)": Latin and Chinese glyphs in one
    // text, with the version changing both numbers.
    static std::string Line(int i, int version) {
        return "Player " + std::to_string(i * 7 + version) + " joined the room, 欢迎回来 (" + std::to_string(version) + ")";
    }
    // Layout runs before the dirty check, so changes it makes to a text are meshed in the same
    // frame. ClearDirty must follow the meshing, or an unchanged text would be rebuilt every
    // frame. One VertexHelper serves all the texts.
    void Frame() {
        UIUpdate::BeforeDraw();
        for (Text* t : texts)
            if (t->verticesDirty()) {
                t->OnPopulateMesh(vh);
                t->ClearDirty();
                ++rebuilt;
            }
    }
};

void BM_HundredTextsUnchanged(benchmark::State& state) {
    Scene s;
    // Drops the 100 meshes built by the constructor. The counter is a total over the run, so 0
    // means that no frame rebuilt anything.
    s.rebuilt = 0;
    for (auto _ : state) s.Frame();
    state.counters["meshes_rebuilt"] = s.rebuilt;
}
BENCHMARK(BM_HundredTextsUnchanged);

void BM_HundredTextsChanged(benchmark::State& state) {
    Scene s;
    int version = 0;
    for (auto _ : state) {
        ++version;
        // The version alternates 1, 0, 1, and setup used 0, so each SetText differs from the text
        // already held.
        for (size_t i = 0; i < s.texts.size(); ++i) s.texts[i]->SetText(Scene::Line(static_cast<int>(i), version % 2));
        s.Frame();
    }
    // The constructor's 100 meshes are subtracted: after 10 iterations, (1100 - 100) / 10 = 100
    // per frame.
    state.counters["meshes_per_frame"] = static_cast<double>(s.rebuilt - 100) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HundredTextsChanged);

}  // namespace

BENCHMARK_MAIN();
