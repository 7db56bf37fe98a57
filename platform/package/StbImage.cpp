// stb_image, private to this file (static) so another layer may carry its own copy.
#include <cstdint>
#include <string>

#include "platform/package/MediaDecoders.h"
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wshadow=local"
#endif
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace Engine::Package {

// On success pixels is replaced by w * h * 4 bytes, rows packed without padding; on failure error
// is set and pixels keeps its old content.
bool DecodeImageRgba(const std::string& bytes, int& w, int& h, std::vector<std::uint8_t>& pixels, std::string& error) {
    // stb_image takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        error = "image too large";
        return false;
    }
    int n = 0;
    // The last argument forces four channels whatever the file holds; n only receives the file's
    // own count.
    stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                        &w, &h, &n, 4);
    if (!px) {
        error = stbi_failure_reason() ? stbi_failure_reason() : "decode failed";
        return false;
    }
    // Widened before multiplying: 30000 x 20000 x 4 is 2.4 billion, past a 32-bit int.
    pixels.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(px);
    return true;
}

}  // namespace Engine::Package
