#pragma once
// The microphone stand-in: 16 kHz mono s16 samples from a tone, noise or a looped WAV file.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/voice/VoiceEngine.h"

namespace Engine::Voice {

class MicSignal {
public:
    explicit MicSignal(const MicSource& source);
    void Fill(std::int16_t* out, size_t n);
    // The whole WAV at 16 kHz mono (empty when it cannot be read).
    static std::vector<std::int16_t> ReadWav(const std::string& path);

private:
    MicSource mSource;
    double mPhase = 0;
    std::minstd_rand mRandom{12345};
    std::vector<std::int16_t> mWav;
    size_t mPos = 0;
};

}  // namespace Engine::Voice
