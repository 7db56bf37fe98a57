#pragma once
// Test signals and measures over rendered audio (interleaved stereo float).
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/package/PackageAssets.h"

namespace TestSupport {

// A sine clip; 440 Hz over one second at 48 kHz is a whole number of periods, so it loops without a seam.
inline std::unique_ptr<Engine::AudioClip> ToneClip(const std::string& name, double hz = 440, double seconds = 1,
                                                   float amplitude = 0.5f, double phase = 0.7853981633974483,
                                                   int rate = 48000) {
    const auto n = static_cast<size_t>(std::llround(seconds * rate));
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / rate + phase));
    return std::make_unique<Engine::AudioClip>(name, 1, rate, std::move(s));
}

// The left channel of frames [from, to) of an interleaved stereo render.
inline std::vector<float> Left(const std::vector<float>& st, long long from, long long to) {
    std::vector<float> out;
    to = std::min<long long>(to, static_cast<long long>(st.size() / 2));
    for (long long i = std::max(0LL, from); i < to; ++i) out.push_back(st[static_cast<size_t>(i) * 2]);
    return out;
}

inline double Rms(const std::vector<float>& x) {
    if (x.empty()) return 0;
    double sum = 0;
    for (float v : x) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

inline float Peak(const std::vector<float>& x) {
    float p = 0;
    for (float v : x) p = std::max(p, std::fabs(v));
    return p;
}

// Index of the first sample louder than `threshold`, or -1.
inline long long FirstSound(const std::vector<float>& x, float threshold = 1e-4f) {
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold) return static_cast<long long>(i);
    return -1;
}

inline int ZeroCrossings(const std::vector<float>& x) {
    int n = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if ((x[i - 1] < 0) != (x[i] < 0)) ++n;
    return n;
}

inline float LargestStep(const std::vector<float>& x) {
    float m = 0;
    for (size_t i = 1; i < x.size(); ++i) m = std::max(m, std::fabs(x[i] - x[i - 1]));
    return m;
}

}  // namespace TestSupport
