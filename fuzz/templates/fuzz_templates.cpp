// libFuzzer target: read any bytes as a template and as a scene; what reads is built and destroyed.
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "TemplateMutator.h"
#include "TestTypes.h"
#include "platform/assets/FolderAssetResolver.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/SceneManager.h"
#include "platform/assets/TemplateReader.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"

using namespace Engine;

namespace {
struct Env {
    Env() {
        // Runs once, before the first read, so every input is read against the same registered
        // types.
        AssetsTest::RegisterTestTypes();
        Debug::SetStderrEnabled(false);
        WorldOptions o;
        o.clock = std::make_unique<ManualClock>();
        o.root = std::filesystem::temp_directory_path() / "hub-fuzz-templates";
        world = std::make_unique<World>(std::move(o));
        assets = std::make_unique<FolderAssetResolver>(FUZZ_FIXTURES);
    }
    std::unique_ptr<World> world;
    std::unique_ptr<FolderAssetResolver> assets;
};
}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    // Odd seeds use libFuzzer's own byte edits and even seeds the template edits. Halving the seed
    // drops the bit already used here, which would otherwise always be 0 in Mutate's r % 6 choice.
    if (seed % 2) return LLVMFuzzerMutate(data, size, maxSize);
    std::string text(reinterpret_cast<const char*>(data), size);
    TemplateMutator::Mutate(text, seed / 2);
    // Inserted or duplicated text can outgrow the buffer, and the copy below must not write past
    // maxSize bytes.
    if (text.size() > maxSize) text.resize(maxSize);
    std::memcpy(data, text.data(), text.size());
    return text.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Env env;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TemplateReadOptions o;
    o.name = "fuzz";
    o.assets = env.assets.get();
    // Only a template with exactly one root is built; the object is destroyed at once so nothing
    // from it stays in the shared world.
    if (auto tpl = TemplateReader::Read(text, o); tpl && tpl->roots().size() == 1) {
        if (GameObject* go = Instantiate(*tpl)) Object::DestroyImmediate(go);
    }
    // The same bytes are read again as a scene, whether or not they were read as a template.
    o.scene = true;
    if (auto scene = TemplateReader::Read(text, o)) {
        SceneManager::LoadSceneAsync(scene, "Fuzz", "fuzz");
        // Gives the requested load a frame to run in before the next input.
        env.world->RunFrames(1);
    }
    Debug::DeliverQueued();
    return 0;
}
