#pragma once
// A 48 kHz mono float WAV file holding a sine tone, for the sound tests (link Hub::SndFile).
#include <gtest/gtest.h>

#include <sndfile.h>

#include <filesystem>

#include "support/AudioSignals.h"

namespace TestSupport {

inline void WriteFloatToneWav(const std::filesystem::path& p, double hz, double seconds) {
    std::filesystem::create_directories(p.parent_path());
    auto clip = ToneClip("x", hz, seconds);
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, clip->data().data(), clip->samples());
    sf_close(f);
}

}  // namespace TestSupport
