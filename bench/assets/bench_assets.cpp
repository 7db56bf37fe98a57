// Instantiate of a 200-object window-like template (parsed once) against building the same objects
// by hand. Both build the tree inactive, parent it under a canvas and wake it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/assets/AssetResolver.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/TemplateReader.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Debug.h"
#include "platform/core/PersistentEvent.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/World.h"

using namespace Engine;

namespace {

// Its fields cover a plain struct, an asset reference and a flag; every object of the window
// carries one.
class BenchImage : public MonoBehaviour {
public:
    Color color{1, 1, 1, 1};
    Ref<TextAsset> sprite;
    bool raycastTarget = true;
};

class BenchLabel : public MonoBehaviour {
public:
    std::string text;
    int32_t fontSize = 14;
};

// Both fields point at other parts of the same window, so building a copy has to link references
// and not just copy values.
class BenchButton : public MonoBehaviour {
public:
    PersistentEvent<> onClick;
    Ref<BenchImage> targetGraphic;
};

class BenchWindow : public MonoBehaviour {
public:
    int32_t windowType = 3;
    Ref<GameObject> waitArea;
    int clicks = 0;
    // Registered by name below, because the buttons' persistent calls find it through its name.
    void OnButtonClick() { ++clicks; }
};

// Answers each request with the same sprite, so asset lookup adds almost nothing to the timings.
// The resolver owns the sprite, and the objects only refer to it.
class OneAsset : public IAssetResolver {
public:
    TextAsset sprite{"ui_atlas", "png"};
    Object* ResolveAsset(std::string_view, const TypeInfo&, std::string&) override { return &sprite; }
};

constexpr int kObjects = 200;

// Runs its body once per process. The type and field names given here must match those in
// WindowJson, or the template would not describe these classes.
void Register() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterAssetTypes();
    TypeInfo::Register<BenchImage, MonoBehaviour>("Bench.Image")
        .Field("color", &BenchImage::color)
        .Field("sprite", &BenchImage::sprite)
        .Field("raycastTarget", &BenchImage::raycastTarget);
    TypeInfo::Register<BenchLabel, MonoBehaviour>("Bench.Label")
        .Field("text", &BenchLabel::text)
        .Field("fontSize", &BenchLabel::fontSize);
    TypeInfo::Register<BenchButton, MonoBehaviour>("Bench.Button")
        .Field("onClick", &BenchButton::onClick)
        .Field("targetGraphic", &BenchButton::targetGraphic);
    TypeInfo::Register<BenchWindow, MonoBehaviour>("Bench.Window")
        .Field("windowType", &BenchWindow::windowType)
        .Field("waitArea", &BenchWindow::waitArea)
        .Method("OnButtonClick", &BenchWindow::OnButtonClick);
}

// Object k (1..199) hangs under object (k-1)/4: a window of panels, rows and items.
int ParentOf(int k) { return (k - 1) / 4; }

// Writes the template text. Object k has id 1000 + 10k and its image the id after that: object 2
// is 1020 and its image 1021. The gaps leave room for component ids, so references can be written
// before the whole text exists.
std::string WindowJson() {
    std::vector<std::string> body(kObjects);
    for (int k = kObjects - 1; k >= 0; --k) {
        const int id = 1000 + k * 10;
        std::string comps = "{\"id\":" + std::to_string(id + 1) +
                            ",\"type\":\"Bench.Image\",\"fields\":{\"color\":[1,0.5,0.5,1],\"sprite\":{\"asset\":\"ui_atlas\"}}}";
        // Only the root has the window. Its id 1009 lies between the root's 1000 and object 1's
        // 1010, and waitArea refers to object 1.
        if (k == 0) comps += ",{\"id\":1009,\"type\":\"Bench.Window\",\"fields\":{\"windowType\":4,\"waitArea\":{\"ref\":1010}}}";
        // Labels go on objects 1, 4, 7 up to 199, which makes 67; buttons go on 2, 6, 10 up to
        // 198, which makes 50. Object 10 gets both.
        if (k % 3 == 1)
            comps += ",{\"type\":\"Bench.Label\",\"fields\":{\"text\":\"Item " + std::to_string(k) + "\",\"fontSize\":22}}";
        if (k % 4 == 2)
            comps += ",{\"type\":\"Bench.Button\",\"fields\":{\"targetGraphic\":{\"ref\":" + std::to_string(id + 1) +
                     "},\"onClick\":[{\"target\":{\"ref\":1009},\"method\":\"OnButtonClick\"}]}}";
        // The text stops inside the open children list; the loop below adds the children and
        // closes it.
        body[static_cast<size_t>(k)] =
            "{\"id\":" + std::to_string(id) + ",\"name\":\"N" + std::to_string(k) +
            "\",\"transform\":{\"rect\":true,\"anchorMin\":[0,0],\"anchorMax\":[1,1],\"sizeDelta\":[-10,-10],\"pos\":[" +
            std::to_string(k % 7) + ",2,0]},\"components\":[" + comps + "],\"children\":[";
    }
    // Close children lists bottom-up.
    std::vector<std::string> full(kObjects);
    // Runs downwards because a child's index is higher than its parent's, so each child's text is
    // complete when the parent takes it in. Object 49 would have children 197 to 200, and the
    // bound cuts that to 197 to 199.
    for (int k = kObjects - 1; k >= 0; --k) {
        std::string kids;
        for (int c = 4 * k + 1; c <= 4 * k + 4 && c < kObjects; ++c) kids += (kids.empty() ? "" : ",") + full[static_cast<size_t>(c)];
        full[static_cast<size_t>(k)] = body[static_cast<size_t>(k)] + kids + "]}";
    }
    return "{\"format\":1,\"root\":" + full[0] + "}";
}

// Makes the same tree, components and values as WindowJson, so the two benchmarks stay comparable;
// a change to one has to be made in the other.
GameObject* BuildByHand(Transform* canvas, TextAsset* sprite) {
    std::vector<GameObject*> objs(kObjects);
    BenchWindow* window = nullptr;
    for (int k = 0; k < kObjects; ++k) {
        // ParentOf(k) is less than k, so the parent has already been made.
        GameObject* go = GameObject::Create("N" + std::to_string(k), k ? objs[static_cast<size_t>(ParentOf(k))]->transform() : nullptr);
        // The root is switched off before it gets components, so nothing in the tree wakes until
        // the whole window is linked and activated below.
        if (k == 0) go->SetActive(false);
        objs[static_cast<size_t>(k)] = go;
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetSizeDelta({-10, -10});
        rt->SetAnchoredPosition({static_cast<float>(k % 7), 2});
        auto* img = go->AddComponent<BenchImage>();
        img->color = {1, 0.5f, 0.5f, 1};
        img->sprite = sprite;
        if (k == 0) {
            window = go->AddComponent<BenchWindow>();
            window->windowType = 4;
        }
        if (k % 3 == 1) {
            auto* l = go->AddComponent<BenchLabel>();
            l->text = "Item " + std::to_string(k);
            l->fontSize = 22;
        }
        if (k % 4 == 2) {
            auto* b = go->AddComponent<BenchButton>();
            b->targetGraphic = img;
            // The window was made in the first pass, at k = 0, so it is set for every button.
            b->onClick.AddPersistentCall(window, "OnButtonClick");
        }
    }
    // Has to wait until after the loop, since object 1 does not exist yet when the window is made.
    window->waitArea = objs[1];
    // false keeps the local placement instead of preserving the world position.
    objs[0]->transform()->SetParent(canvas, false);
    objs[0]->SetActive(true);
    return objs[0];
}

// The types are registered before anything uses them, and logging to stderr is switched off so
// that its output does not weigh on the timings.
struct Env {
    Env() {
        Register();
        Debug::SetStderrEnabled(false);
        WorldOptions o;
        o.clock = std::make_unique<ManualClock>();
        o.root = std::filesystem::temp_directory_path() / "hub-bench-assets";
        world = std::make_unique<World>(std::move(o));
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
    }
    std::unique_ptr<World> world;
    GameObject* canvas;
    OneAsset assets;
};

// Built on first use and shared by the benchmarks, so the world's set-up is not part of any timed
// loop.
Env& Shared() {
    static Env e;
    return e;
}

// The template is read once before the loop. The object count is checked as well, so a template
// that lost objects ends in an error and not in a flattering time.
void BM_InstantiateWindowTemplate(benchmark::State& state) {
    Env& env = Shared();
    TemplateReadOptions o;
    o.name = "UIBench";
    o.assets = &env.assets;
    std::string error;
    auto tpl = TemplateReader::Read(WindowJson(), o, &error);
    if (!tpl || tpl->objects().size() != kObjects) {
        state.SkipWithError(("template: " + error).c_str());
        return;
    }
    for (auto _ : state) {
        GameObject* go = Instantiate(*tpl, env.canvas->transform());
        benchmark::DoNotOptimize(go);
        // Destroying the copy is kept out of the timing, and doing it each round stops the canvas
        // from filling up with windows.
        state.PauseTiming();
        Object::DestroyImmediate(go);
        state.ResumeTiming();
    }
    // Counts objects, not windows, so the reported rate is objects per second with 200 to an
    // iteration.
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_InstantiateWindowTemplate)->Unit(benchmark::kMicrosecond);

// Pauses and counts just as the template benchmark does, so the two rows differ only in how the
// window is made.
void BM_BuildWindowByHand(benchmark::State& state) {
    Env& env = Shared();
    for (auto _ : state) {
        GameObject* go = BuildByHand(env.canvas->transform(), &env.assets.sprite);
        benchmark::DoNotOptimize(go);
        state.PauseTiming();
        Object::DestroyImmediate(go);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_BuildWindowByHand)->Unit(benchmark::kMicrosecond);

// Times the reading alone: the text is built before the loop and nothing is instantiated.
void BM_ReadWindowTemplate(benchmark::State& state) {
    Env& env = Shared();
    const std::string text = WindowJson();
    TemplateReadOptions o;
    o.name = "UIBench";
    o.assets = &env.assets;
    for (auto _ : state) benchmark::DoNotOptimize(TemplateReader::Read(text, o));
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ReadWindowTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
