/*
 * Produces repeatable pseudo-random numbers from four shared words: InitState fills them from a
 * seed, Next advances them one step, and the range helpers scale its result.
 */
#include "platform/core/Random.h"

namespace Engine {

namespace {
std::uint32_t gState[4] = {123456789u, 362436069u, 521288629u, 88675123u};
}

void Random::InitState(std::uint32_t seed) {
    // Each word from a linear step of the seed, never all zero.
    std::uint32_t s = seed;
    for (auto& w : gState) {
        s = 1812433253u * (s ^ (s >> 30)) + 1u;
        w = s;
    }
    if (!(gState[0] | gState[1] | gState[2] | gState[3])) gState[0] = 1;
}

std::uint32_t Random::Next() {
    std::uint32_t t = gState[0] ^ (gState[0] << 11);
    gState[0] = gState[1];
    gState[1] = gState[2];
    gState[2] = gState[3];
    gState[3] = gState[3] ^ (gState[3] >> 19) ^ t ^ (t >> 8);
    return gState[3];
}

// Keeps 23 bits, which a float holds exactly, so the largest value gives exactly 1.
float Random::value() { return static_cast<float>(Next() & 0x7FFFFF) / static_cast<float>(0x7FFFFF); }

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened first because max - min can overflow int. For Range(-2, 3) the span is 5, and a draw
    // of 13 gives -2 + 3 = 1.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(Next() % span));
}

}  // namespace Engine
