/*
 * Collects stateless engine helpers for layer lookup, download requests and PNG encoding. Each
 * works from its arguments alone, apart from the random number put into the request address.
 */
#include "BaseFrame/Common/ComponentExtension.h"

#include <stdexcept>

#include "BaseFrame/Common/ConfigUtil.h"
#include "BaseFrame/Common/Extensions.h"
#include "platform/package/PackageAssets.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow=local"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace Tarvik {

int ComponentExtension::NameToLayer(const std::string& name) {
    struct Layer {
        const char* name;
        int index;
    };
    // The engine's built-in layers.
    static constexpr Layer kLayers[] = {{"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}, {"UI", 5}};
    for (const auto& l : kLayers)
        if (name == l.name) return l.index;
    return -1;
}

int ComponentExtension::NameToLayerMask(const std::string& name) {
    // Masking to five bits keeps the shift below 32, which would otherwise be undefined for index
    // -1. "Water" has index 4 and gives 16.
    const unsigned bit = static_cast<unsigned>(NameToLayer(name)) & 31u;
    return static_cast<int>(1u << bit);
}

Engine::Net::HttpRequest ComponentExtension::GetAntiCacheRequest(const std::optional<std::string>& url, int timeout) {
    Engine::Net::HttpRequest req;
    // The early return leaves the method and time-out at their defaults, so callers can recognise
    // this case by the empty address.
    if (ConfigUtil::IsBlank(url)) {
        req.url.clear();
        return req;
    }
    req.method = "GET";
    req.url = *url + (url->find('?') == std::string::npos ? "?" : "&") + Extensions::GetRandomIntString();
    req.timeoutSeconds = timeout;
    return req;
}

std::vector<uint8_t> ComponentExtension::EncodeTexToPNG(const Engine::Texture2D* tex) {
    if (!tex) throw std::invalid_argument("EncodeTexToPNG: no texture");
    const int w = tex->width(), h = tex->height();
    // The encoder reads width * height * 4 bytes, so a shorter buffer must be refused here.
    // Widening to size_t first keeps the product from overflowing int.
    if (w <= 0 || h <= 0 || tex->pixels().size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
        throw std::invalid_argument("EncodeTexToPNG: the texture has no pixels");
    std::vector<uint8_t> png;
    // The encoder takes a plain function pointer, so the lambda captures nothing and gets the
    // output vector through ctx. It appends because data may arrive in pieces.
    auto sink = [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(ctx);
        const auto* b = static_cast<const uint8_t*>(data);
        out->insert(out->end(), b, b + size);
    };
    // The last argument is the row stride: four bytes per pixel with no padding.
    if (!stbi_write_png_to_func(sink, &png, w, h, 4, tex->pixels().data(), w * 4))
        throw std::runtime_error("EncodeTexToPNG: encoding failed");
    return png;
}

}  // namespace Tarvik
