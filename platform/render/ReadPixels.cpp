// Texture2D's GPU half: reading pixels of the active target.
#include <algorithm>
#include <cstring>

#include "platform/core/Debug.h"
#include "platform/package/PackageAssets.h"
#include "platform/render/GL.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/ImageEncoding.h"

namespace Engine {

// Works in two stages: glReadPixels fills got, an RGBA buffer the size of rect, then the rows are
// clipped to this texture, flipped and converted to its pixel format. Fractions in rect are cut
// off by the integer casts, and a width or height below one pixel returns without a message.
void Texture2D::ReadPixels(Rect rect, int destX, int destY) {
    const int rx = static_cast<int>(rect.x), ry = static_cast<int>(rect.y);
    const int rw = static_cast<int>(rect.width), rh = static_cast<int>(rect.height);
    if (rw <= 0 || rh <= 0) return;
    RenderTexture* src = RenderTexture::active();
    int tw = 0, th = 0;
    std::vector<std::uint8_t> got(static_cast<size_t>(rw) * static_cast<size_t>(rh) * 4, 0);
    // When this fails, tw and th stay 0, so the rect counts as outside the target: the error is
    // logged and the zero-filled buffer is still copied into the texture.
    if (GraphicsDevice::Available() && (src ? src->Create() : GraphicsDevice::BindScreen())) {
        tw = src ? src->width() : GraphicsDevice::ScreenWidth();
        th = src ? src->height() : GraphicsDevice::ScreenHeight();
        // framebuffer() resolves a multisampled target first, so the read gets finished
        // single-sample pixels.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, src ? src->framebuffer() : GraphicsDevice::ScreenFramebuffer());
        // Only the part inside the target is read; the rest stays transparent black.
        const int x0 = std::max(rx, 0), y0 = std::max(ry, 0);
        // With rx = -2, rw = 10 and a target 100 wide, x0 is 0 and x1 is 8: eight columns are read
        // and land two pixels into each row of got.
        const int x1 = std::min(rx + rw, tw), y1 = std::min(ry + rh, th);
        if (x0 == rx && y0 == ry && x1 == rx + rw && y1 == ry + rh) {
            glReadPixels(rx, ry, rw, rh, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
        } else if (x1 > x0 && y1 > y0) {
            std::vector<std::uint8_t> part(static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0) * 4);
            glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, part.data());
            for (int y = y0; y < y1; ++y)
                std::memcpy(&got[(static_cast<size_t>(y - ry) * static_cast<size_t>(rw) + static_cast<size_t>(x0 - rx)) * 4],
                            &part[static_cast<size_t>(y - y0) * static_cast<size_t>(x1 - x0) * 4],
                            static_cast<size_t>(x1 - x0) * 4);
        }
    }
    if (rx < 0 || ry < 0 || rx + rw > tw || ry + rh > th)
        Debug::LogError("ReadPixels: rect " + Engine::ToString(rect) + " reaches outside the " + std::to_string(tw) + "x" +
                        std::to_string(th) + " target; those pixels are transparent black");
    // got: rows bottom to top; this texture: rows top to bottom, destY from its bottom.
    const int bpp = bytesPerPixel();
    // Clips columns to this texture. With destX = -3, rw = 10 and a width of 5, cx0 is 0 and cx1
    // is 5, and copying starts at source column 3.
    const int cx0 = std::max(destX, 0), cx1 = std::min(destX + rw, width());
    if (cx1 <= cx0) return;
    for (int y = 0; y < rh; ++y) {
        const int ty = destY + y;
        if (ty < 0 || ty >= height()) continue;
        // In a texture 8 high with destY = 0, the first row read goes to row 7, the last in
        // memory.
        const size_t row = static_cast<size_t>(height() - 1 - ty);
        const std::uint8_t* p = &got[(static_cast<size_t>(y) * static_cast<size_t>(rw) + static_cast<size_t>(cx0 - destX)) * 4];
        std::uint8_t* d = &mutablePixels()[(row * static_cast<size_t>(width()) + static_cast<size_t>(cx0)) * static_cast<size_t>(bpp)];
        const size_t n = static_cast<size_t>(cx1 - cx0);
        if (bpp == 4) {
            std::memcpy(d, p, n * 4);
            if (format() == TextureFormat::RGB24)
                for (size_t x = 0; x < n; ++x) d[x * 4 + 3] = 255;
        } else {
            // One-byte formats keep a single channel: alpha (index 3) for Alpha8, red for the
            // others.
            const size_t channel = format() == TextureFormat::Alpha8 ? 3 : 0;
            for (size_t x = 0; x < n; ++x) d[x] = p[x * 4 + channel];
        }
    }
}

std::unique_ptr<Texture2D> ScreenCapture::CaptureScreenshotAsTexture() {
    if (!GraphicsDevice::BindScreen()) return nullptr;
    const int w = GraphicsDevice::ScreenWidth(), h = GraphicsDevice::ScreenHeight();
    auto tex = std::make_unique<Texture2D>("Screenshot", w, h, TextureFormat::RGBA32);
    RenderTexture* saved = RenderTexture::active();
    // ReadPixels takes its source from the active target, so that is cleared to select the screen
    // and put back afterwards.
    RenderTexture::SetActive(nullptr);
    tex->ReadPixels(Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
    RenderTexture::SetActive(saved);
    tex->Apply();
    return tex;
}

bool ScreenCapture::CaptureScreenshot(const std::string& path) {
    auto tex = CaptureScreenshotAsTexture();
    if (!tex) {
        Debug::LogError("ScreenCapture: no device to capture " + path);
        return false;
    }
    const auto png = ImageEncoding::EncodeToPNG(*tex);
    std::string error;
    // An empty png skips the write and leaves error empty, which is how the message below tells an
    // encoding failure from a write failure.
    if (png.empty() || !ImageEncoding::WriteFileAtomic(path, png, error)) {
        Debug::LogError("ScreenCapture: " + (error.empty() ? "cannot encode " + path : error));
        return false;
    }
    return true;
}

}  // namespace Engine
