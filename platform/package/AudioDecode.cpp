/*
 * Decodes a whole audio file held in memory into interleaved float samples through libsndfile.
 * DecodeAudio wraps the bytes in a cursor and hands libsndfile callbacks that read, seek and
 * measure that cursor in place of a real file. Once the samples are read, two separate checks, one
 * on the frame count and one on the WAV header, decide whether the result is marked truncated.
 */
#include <sndfile.h>

#include <cstdint>
#include <cstring>

#include "platform/package/MediaDecoders.h"

namespace Engine::Package {
namespace {

struct MemoryFile {
    const std::string* bytes;
    sf_count_t pos = 0;
};

sf_count_t VLength(void* u) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(u)->bytes->size()); }
sf_count_t VSeek(sf_count_t off, int whence, void* u) {
    auto* m = static_cast<MemoryFile*>(u);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : VLength(u);
    sf_count_t p = base + off;
    // A position equal to the length is a valid end-of-data spot; a rejected seek leaves pos as it
    // was.
    if (p < 0 || p > VLength(u)) return -1;
    m->pos = p;
    return p;
}
sf_count_t VRead(void* dst, sf_count_t n, void* u) {
    auto* m = static_cast<MemoryFile*>(u);
    sf_count_t left = VLength(u) - m->pos;
    if (n > left) n = left;
    if (n <= 0) return 0;
    std::memcpy(dst, m->bytes->data() + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
}
sf_count_t VWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VTell(void* u) { return static_cast<MemoryFile*>(u)->pos; }

AudioContainer ContainerOf(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX: return AudioContainer::Wav;
        case SF_FORMAT_MPEG: return AudioContainer::Mpeg;
        case SF_FORMAT_OGG: return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS ? AudioContainer::OggVorbis
                                                                                    : AudioContainer::Other;
        default: return AudioContainer::Other;
    }
}

}  // namespace

bool DecodeAudio(const std::string& bytes, DecodedAudio& out, std::string& error) {
    SF_VIRTUAL_IO io{VLength, VSeek, VRead, VWrite, VTell};
    MemoryFile mf{&bytes};
    SF_INFO info{};
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &mf);
    if (!f) {
        error = sf_strerror(nullptr);
        return false;
    }
    out = {};
    out.channels = info.channels;
    out.frequency = info.samplerate;
    out.container = ContainerOf(info.format);
    // Keeps the total sample count below 2^31: with 2 channels, frames must be under 1073741824.
    // Outside the range samples stay empty, yet the call still returns true.
    if (info.channels > 0 && info.frames > 0 && info.frames < (1ll << 31) / info.channels) {
        out.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
        sf_count_t got = sf_readf_float(f, out.samples.data(), info.frames);
        if (got < 0) got = 0;
        out.truncated = got < info.frames;
        // Drops the tail that was never filled, so samples holds exactly the frames that were
        // read.
        out.samples.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    }
    sf_close(f);
    // libsndfile reads a cut WAV up to its end; the RIFF size tells what should have been there.
    if (out.container == AudioContainer::Wav && bytes.size() >= 8 && bytes.compare(0, 4, "RIFF") == 0) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::uint64_t riff = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<std::uint64_t>(p[7]) << 24);
        // The RIFF size leaves out the 8 bytes before its content: a field of 1000 needs 1008
        // bytes, so a 900-byte buffer is truncated.
        if (riff + 8 > bytes.size()) out.truncated = true;
    }
    return true;
}

}  // namespace Engine::Package
