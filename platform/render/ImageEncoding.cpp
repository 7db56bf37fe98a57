/*
 * Turns texture pixels into PNG or JPEG bytes in memory and writes byte buffers to disk through a
 * temporary file. The texture overloads first expand the pixels with ToRGBA, check that the buffer
 * covers the stated size, and then call the raw-pointer encoders. Both libraries deliver their
 * output in pieces through callbacks that append to the result vector. An empty vector signals
 * failure, so callers should test for it before writing.
 */
#include "platform/render/ImageEncoding.h"

#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wshadow=local"
#endif
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/package/PackageAssets.h"

namespace Engine {
namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Passed instead of null because libpng would otherwise use its default flush, which treats the
// I/O pointer as a FILE, and here that pointer is a vector.
void NoFlush(png_structp) {}

void AppendStb(void* ctx, void* data, int n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
    const auto* b = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), b, b + n);
}

}  // namespace

std::vector<std::uint8_t> ImageEncoding::EncodePNG(const std::uint8_t* rgba, int width, int height) {
    std::vector<std::uint8_t> out;
    if (!rgba || width <= 0 || height <= 0) return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    // With no error handlers given, libpng reports an error by jumping back to this setjmp. The
    // branch then frees the structs and drops the bytes written so far. It also handles a failed
    // info allocation, where there is no info struct to free.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    // Only a starting guess, a quarter of the raw size: 100 by 50 pixels reserve 5000 bytes
    // against 20000 raw. The vector grows if more is needed.
    out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(rgba + stride * static_cast<size_t>(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> ImageEncoding::ToRGBA(const Texture2D& tex) {
    // Four-byte pixels are returned unchanged; otherwise every stored byte becomes one pixel. A
    // byte of 128 gives (255, 255, 255, 128) for Alpha8 and (128, 128, 128, 255) for other
    // formats.
    if (tex.bytesPerPixel() == 4) return tex.pixels();
    std::vector<std::uint8_t> out(tex.pixels().size() * 4);
    const bool alpha = tex.format() == TextureFormat::Alpha8;
    for (size_t i = 0; i < tex.pixels().size(); ++i) {
        const std::uint8_t v = tex.pixels()[i];
        out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = alpha ? 255 : v;
        out[i * 4 + 3] = alpha ? v : 255;
    }
    return out;
}

std::vector<std::uint8_t> ImageEncoding::EncodeToPNG(const Texture2D& tex) {
    const auto rgba = ToRGBA(tex);
    // The encoder reads width * height * 4 bytes through a bare pointer, so a shorter buffer must
    // be refused here. A 4 by 4 texture needs 64 bytes.
    if (rgba.size() < static_cast<size_t>(tex.width()) * static_cast<size_t>(tex.height()) * 4) return {};
    return EncodePNG(rgba.data(), tex.width(), tex.height());
}

std::vector<std::uint8_t> ImageEncoding::EncodeJPG(const std::uint8_t* rgba, int width, int height, int quality) {
    std::vector<std::uint8_t> out;
    if (!rgba || width <= 0 || height <= 0) return out;
    quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    // The callback may already have appended data when encoding fails, so the partial output is
    // cleared. The alpha channel is ignored in JPEG output.
    if (!stbi_write_jpg_to_func(AppendStb, &out, width, height, 4, rgba, quality)) out.clear();
    return out;
}

std::vector<std::uint8_t> ImageEncoding::EncodeToJPG(const Texture2D& tex, int quality) {
    const auto rgba = ToRGBA(tex);
    if (rgba.size() < static_cast<size_t>(tex.width()) * static_cast<size_t>(tex.height()) * 4) return {};
    return EncodeJPG(rgba.data(), tex.width(), tex.height(), quality);
}

bool ImageEncoding::WriteFileAtomic(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                                    std::string& error) {
    std::filesystem::path tmp = path;
    // The temporary file sits beside the target, so the rename stays within one directory. The
    // process id keeps processes apart, but within one process writes to the same path must not
    // overlap.
    tmp += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) {
            error = "cannot write " + tmp.string();
            return false;
        }
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing brings buffered write errors, such as a full disk, into the stream state before
        // it is tested. The enclosing block then closes the file ahead of the rename.
        f.flush();
        if (!f) {
            error = "cannot write " + tmp.string();
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        // The message is built before the cleanup call, which overwrites ec.
        error = "cannot rename to " + path.string() + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace Engine
