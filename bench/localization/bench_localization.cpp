// GetString with two arguments on a 20,000-entry table, and a language change with 5,000 live localized
// texts (the change loads the language's 20,000-entry table, then every text refreshes).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/storage/PlayerPrefs.h"
#include "BaseFrame/Localization/Localization.h"
#include "BaseFrame/Localization/LocalizationTypes.h"
#include "BaseFrame/Localization/LocalizeText.h"
#include "platform/core/Clock.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"

using namespace Engine;
using namespace Tarvik;

namespace {

// Two generated language tables are served from memory, so the timings contain parsing, lookup and
// refresh but no disk or network access. The source's coroutines finish without suspending, and
// both the fixture and the language benchmark rely on this: they check IsCompleted() right after
// the call and run no frames. The two benchmarks share one world and one initialised Localization
// through Shared().
constexpr int kEntries = 20000;
constexpr int kTexts = 5000;

// Packages in memory; every load completes at once.
class MemoryContent : public ILanContentSource {
public:
    std::map<std::string, std::string> tables;  // package -> "Configs/LanConfigString" text
    // Offers the two languages that the fixture fills, Id 1 right-to-left and Id 2 left-to-right.
    Task<std::optional<nlohmann::json>> LoadDefaultDataAsync(std::string) override {
        co_return nlohmann::json::parse(
            R"({"$type":"AllLanguage","list":[{"Id":1,"Name":"Arabic","IsRtl":true},{"Id":2,"Name":"English","IsRtl":false}]})");
    }
    Task<std::optional<std::string>> LoadTextAsync(std::string package, std::string key) override {
        auto it = tables.find(package);
        // An unknown key or package gives nullopt, and the test comes before the iterator is used
        // below.
        if (key != "Configs/LanConfigString" || it == tables.end()) co_return std::nullopt;
        co_return it->second;
    }
    Sprite* GetSprite(const std::string&, const std::string&) override { return nullptr; }
    bool HasPackage(const std::string& p) const override { return tables.count(p) > 0; }
    Task<bool> PreparePackageAsync(std::string) override { co_return true; }
};

// One row per entry after the header line. For prefix EN and i = 3 the row is 3, key_3 and "EN 3:
// {1} of {2}, {s1}", separated by tabs.
std::string MakeTable(const char* prefix) {
    std::string t = "id\tkey\tvalue\n";
    for (int i = 0; i < kEntries; ++i) {
        std::string n = std::to_string(i);
        t += n + "\tkey_" + n + "\t" + prefix + " " + n + ": {1} of {2}, {s1}\n";
    }
    return t;
}

struct Env {
    Env() {
        RegisterLocalizationTypes();
        Debug::SetStderrEnabled(false);
        WorldOptions o;
        o.clock = std::make_unique<ManualClock>();
        o.root = std::filesystem::temp_directory_path() / "hub-bench-localization";
        world = std::make_unique<World>(std::move(o));
        auto content = std::make_shared<MemoryContent>();
        content->tables["Lan1"] = MakeTable("AR");
        content->tables["Lan2"] = MakeTable("EN");
        // The source and the saved language must be in place before Init, which reads from them.
        Localization::SetContentSource(content);
        PlayerPrefs::SetInt(Localization::CurLanKey, 1);
        auto init = Localization::Get().Init();
        // No frame is run here, so an Init that had to wait would be reported as a failure.
        if (!init.IsCompleted() || !Localization::Get().IsInitialized()) throw std::runtime_error("init did not finish");
    }
    std::unique_ptr<World> world;
};

// One fixture for both benchmarks, built on first use. The language left by one run is where the
// next begins.
Env& Shared() {
    static Env e;
    return e;
}

void BM_GetStringTwoArgs(benchmark::State& state) {
    Shared();
    Localization& loc = Localization::Get();
    std::vector<std::string> args{"25", "100"};
    int i = 0;
    for (auto _ : state) {
        std::string s = loc.GetString("key_" + std::to_string(i), args);
        benchmark::DoNotOptimize(s);
        // 7919 shares no factor with 20000, so the index visits each key once before repeating: 0,
        // 7919, 15838, 3757 and so on. This avoids measuring one cached entry.
        i = (i + 7919) % kEntries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetStringTwoArgs);

void BM_ChangeLanguage5000Texts(benchmark::State& state) {
    Shared();
    auto* root = GameObject::Create("Canvas");
    root->AddComponent<RectTransform>();
    for (int i = 0; i < kTexts; ++i) {
        auto* go = GameObject::Create("t", root->transform());
        go->AddComponent<RectTransform>();
        go->AddComponent<Text>();
        auto* lt = go->AddComponent<LocalizeText>();
        lt->Alignment = true;
        lt->Args = {"3", "9"};
        // Steps of 3 spread the texts over the table; the last key is key_14997, still inside the
        // 20,000 entries. Arguments are set before the key.
        lt->SetKey("key_" + std::to_string(i * 3));
    }
    Localization& loc = Localization::Get();
    for (auto _ : state) {
        // Switches between 1 and 2 by the current language, so each iteration is a real change
        // whichever language came first.
        int next = loc.CurLan()->Id == 1 ? 2 : 1;
        auto t = loc.ChangeLan(next);
        if (!t.IsCompleted() || loc.CurLan()->Id != next) state.SkipWithError("change did not finish");
    }
    // Destroys the canvas with its texts, so a repeated run refreshes 5,000 texts and not 10,000.
    Object::DestroyImmediate(root);
}
BENCHMARK(BM_ChangeLanguage5000Texts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
