#pragma once
// PNG (libpng, level 3, Up filter) and JPEG (stb_image_write) encoding of CPU textures, and writing files
// whole: to a temporary name first, renamed when complete.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Engine {

class Texture2D;

class ImageEncoding {
public:
    // RGBA8 rows top to bottom. Empty on failure.
    static std::vector<std::uint8_t> EncodePNG(const std::uint8_t* rgba, int width, int height);
    static std::vector<std::uint8_t> EncodeToPNG(const Texture2D& tex);
    // quality clamped to 1..100.
    static std::vector<std::uint8_t> EncodeJPG(const std::uint8_t* rgba, int width, int height, int quality);
    static std::vector<std::uint8_t> EncodeToJPG(const Texture2D& tex, int quality = 75);
    // The texture's pixels as RGBA8 (R8 as grey, opaque).
    static std::vector<std::uint8_t> ToRGBA(const Texture2D& tex);
    // False (and `error`) when the file could not be written; never leaves a partial file under `path`.
    static bool WriteFileAtomic(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string& error);
};

}  // namespace Engine
