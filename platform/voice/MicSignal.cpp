/*
 * Produces blocks of 16 kHz mono 16-bit samples from a sine, uniform noise or a WAV decoded whole
 * at construction. The kind in the source decides what the constructor loads and which branch Fill
 * takes. Phase, random state and read index outlive each call, so consecutive blocks join without
 * a seam.
 */
#include "platform/voice/MicSignal.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine::Voice {

MicSignal::MicSignal(const MicSource& source) : mSource(source) {
    if (mSource.kind == MicSource::Kind::Wav) mWav = ReadWav(mSource.wavPath);
}

std::vector<std::int16_t> MicSignal::ReadWav(const std::string& path) {
    // libsndfile wants the format at 0 when opening for reading; it fills in the rest.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<short> raw(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_short(f, raw.data(), info.frames);
    sf_close(f);
    if (got <= 0 || info.samplerate <= 0) return {};
    // Source frames per output frame: 48000 Hz gives 3, so outputs 0, 1 and 2 read frames 0, 3 and
    // 6.
    const double step = info.samplerate / 16000.0;
    const auto frames = static_cast<size_t>(static_cast<double>(got) / step);
    std::vector<std::int16_t> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        const auto src = std::min(static_cast<size_t>(static_cast<double>(i) * step), static_cast<size_t>(got - 1));
        int sum = 0;
        for (int c = 0; c < info.channels; ++c) sum += raw[src * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
        out[i] = static_cast<std::int16_t>(sum / info.channels);
    }
    return out;
}

void MicSignal::Fill(std::int16_t* out, size_t n) {
    switch (mSource.kind) {
        case MicSource::Kind::Tone: {
            const double step = 2 * std::numbers::pi * mSource.frequency / 16000.0;
            for (size_t i = 0; i < n; ++i) {
                out[i] = static_cast<std::int16_t>(std::lround(std::sin(mPhase) * mSource.amplitude * 32767.0));
                // Kept within one turn, so a long-running tone loses no precision.
                mPhase = std::fmod(mPhase + step, 2 * std::numbers::pi);
            }
            break;
        }
        case MicSource::Kind::Noise: {
            std::uniform_real_distribution<double> d(-1.0, 1.0);
            for (size_t i = 0; i < n; ++i)
                out[i] = static_cast<std::int16_t>(std::lround(d(mRandom) * mSource.amplitude * 32767.0));
            break;
        }
        case MicSource::Kind::Wav:
            // An unreadable file plays as silence; the modulo below needs a size above zero.
            if (mWav.empty()) {
                std::fill(out, out + n, std::int16_t{0});
                break;
            }
            for (size_t i = 0; i < n; ++i) {
                out[i] = mWav[mPos];
                mPos = (mPos + 1) % mWav.size();
            }
            break;
    }
}

}  // namespace Engine::Voice
