// The address -> slot map behind host object identity, against a reference map.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/lua/LuaIdentityMap.h"

using Engine::Lua::detail::IdentityMap;

namespace {

// Runs the same seeded random mix of Set, Erase and Find on IdentityMap and on a
// std::unordered_map, and requires both to agree. Sizes are compared after every step, and a final
// pass looks up each key. The whole run repeats for several address layouts; the made-up pointers
// serve purely as keys, and the test does not dereference them.
const void* Key(uintptr_t n) { return reinterpret_cast<const void*>(n); }

// Addresses as objects have them: packed, strided like array elements, page-aligned, scattered.
struct KeyPattern {
    const char* name;
    uintptr_t base, stride;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of raw
// bytes.
void PrintTo(const KeyPattern& p, std::ostream* os) { *os << p.name; }

class IdentityMapTest : public ::testing::TestWithParam<KeyPattern> {};

TEST_P(IdentityMapTest, InsertsReplacesAndErasesLikeAMap) {
    const KeyPattern p = GetParam();
    std::mt19937 rng(7);
    std::vector<const void*> keys;
    // A stride of 0 selects random multiples of 16 above the base. Repeated keys do no harm, since
    // both maps see the same key.
    for (uintptr_t i = 0; i < 2000; ++i) keys.push_back(Key(p.base + i * p.stride + (p.stride ? 0 : rng() * 16ull)));
    IdentityMap map;
    std::unordered_map<const void*, uint32_t> ref;
    for (int step = 0; step < 40000; ++step) {
        const void* k = keys[rng() % keys.size()];
        // Slots run from 1 to 50 because Find reports a missing key as 0.
        const uint32_t slot = 1 + rng() % 50;
        switch (rng() % 3) {
            case 0:
                map.Set(k, slot);
                ref[k] = slot;
                break;
            case 1: {
                // Erase only removes the entry when it still names the given slot.
                const uint32_t named = ref.count(k) && rng() % 2 ? ref[k] : slot;
                map.Erase(k, named);
                if (auto it = ref.find(k); it != ref.end() && it->second == named) ref.erase(it);
                break;
            }
            default: {
                auto it = ref.find(k);
                ASSERT_EQ(map.Find(k), it == ref.end() ? 0u : it->second) << "step " << step;
            }
        }
        ASSERT_EQ(map.size(), ref.size());
    }
    for (const void* k : keys) {
        auto it = ref.find(k);
        EXPECT_EQ(map.Find(k), it == ref.end() ? 0u : it->second);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, IdentityMapTest,
                         ::testing::Values(KeyPattern{"packed", 0x10000, 16}, KeyPattern{"array", 0x7f0000000000, 48},
                                           KeyPattern{"pages", 0x7f0000000000, 4096},
                                           KeyPattern{"scattered", 0x10, 0}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
