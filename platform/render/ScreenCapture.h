#pragma once
// Pixels of what has been drawn: the screen as a new texture, or a PNG file of it.
#include <memory>
#include <string>

namespace Engine {

class Texture2D;

class ScreenCapture {
public:
    // The screen's pixels, upright, as a new RGBA32 texture (null without a device). The caller owns it.
    static std::unique_ptr<Texture2D> CaptureScreenshotAsTexture();
    // Writes the screen as PNG (temporary name, then renamed). False and an error log on failure.
    static bool CaptureScreenshot(const std::string& path);
};

}  // namespace Engine
