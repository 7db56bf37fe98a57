#pragma once
// A 16 kHz mono 16-bit WAV file of a tone (libsndfile), for the voice tests.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace TestSupport {

inline void WriteToneWav(const std::string& path, double seconds, double hz = 440, double amplitude = 0.5) {
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<short> s(static_cast<size_t>(seconds * 16000));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<short>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * static_cast<double>(i) / 16000)));
    sf_write_short(f, s.data(), static_cast<sf_count_t>(s.size()));
    sf_close(f);
}

}  // namespace TestSupport
