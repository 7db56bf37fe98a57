#pragma once
// Image and audio decoding from memory (stb_image, libsndfile), shared by the package layer and downloads.
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {
// Formats an audio download may be decoded as.
enum class AudioType { WAV, MPEG, OGGVORBIS };
}  // namespace Engine

namespace Engine::Package {

// RGBA8 rows top to bottom; false with the decoder's reason.
bool DecodeImageRgba(const std::string& bytes, int& w, int& h, std::vector<std::uint8_t>& pixels, std::string& error);

enum class AudioContainer { Other, Wav, Mpeg, OggVorbis };

struct DecodedAudio {
    int channels = 0;
    int frequency = 0;
    AudioContainer container = AudioContainer::Other;
    std::vector<float> samples;  // interleaved
    bool truncated = false;      // fewer frames than the header announced
};

// Any format libsndfile reads (WAV, MP3, Ogg Vorbis, FLAC...); false with libsndfile's reason.
bool DecodeAudio(const std::string& bytes, DecodedAudio& out, std::string& error);

}  // namespace Engine::Package
