// A short seeded run of the template reader over mutated fixtures: no crash, and a file that reads
// either builds completely or leaves nothing behind.
#include <gtest/gtest.h>

#include <random>

#include "AssetsFixture.h"
#include "fuzz/templates/TemplateMutator.h"

namespace AssetsTest {
using namespace Engine;

TEST_F(AssetsFixture, MutatedTemplatesNeverCrashOrLeaveHalfBuiltObjects) {
    const std::vector<std::string> seeds = {ReadFixture("all_kinds.json"), ReadFixture("window.json")};
    std::mt19937 rng(20251226);
    Debug::SetStderrEnabled(false);
    int read = 0;
    for (int i = 0; i < 1500; ++i) {
        std::string text = seeds[static_cast<size_t>(i) % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) TemplateMutator::Mutate(text, rng());
        const size_t before = ObjectCount();
        LogCapture log;  // keeps the run quiet
        auto tpl = Read(text);
        if (!tpl) {
            EXPECT_EQ(ObjectCount(), before);
            continue;
        }
        ++read;
        if (tpl->roots().size() != 1) continue;
        GameObject* go = Instantiate(*tpl);
        if (go) {
            EXPECT_EQ(ObjectCount(), before + tpl->objects().size());
            Object::DestroyImmediate(go);
        }
        EXPECT_EQ(ObjectCount(), before);
    }
    EXPECT_GT(read, 50);  // the mutations also reach the field readers
}

}  // namespace AssetsTest
