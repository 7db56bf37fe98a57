#pragma once
// The engine's seeded random numbers (xorshift128): one shared state, main thread only.
#include <cstdint>

namespace Engine {

class Random {
public:
    static void InitState(std::uint32_t seed);
    // Uniform in [min, max], both ends included.
    static float Range(float min, float max);
    // Uniform in [min, max), max excluded; min when max <= min.
    static int Range(int min, int max);
    // Uniform in [0, 1].
    static float value();

private:
    static std::uint32_t Next();
};

}  // namespace Engine
