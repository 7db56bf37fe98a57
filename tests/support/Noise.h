#pragma once
// Incompressible bytes, the same for the same seed (large content of exact sizes).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace TestSupport {

inline std::string Noise(size_t n, std::uint64_t seed = 42) {
    std::mt19937_64 rng(seed);
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i += 8) {
        const auto v = rng();
        std::memcpy(&s[i], &v, std::min<size_t>(8, n - i));
    }
    return s;
}

}  // namespace TestSupport
