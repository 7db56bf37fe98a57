// The image capturer and the frame-rate read-out, on a small real screen.
#include <gtest/gtest.h>

#include "HUD/Common/Utils/CaptureLua.h"
#include "HUD/Common/Utils/CustomProfiler.h"
#include "HUD/Common/Utils/ImageCapturer.h"
#include "platform/core/Debug.h"
#include "platform/lua/Lua.h"
#include "platform/render/Graphics.h"
#include "tests/platform/render/RenderFixture.h"

namespace Engine::Package {
// Declared by hand so that the JPEG test can decode the capturer's bytes back to pixels. The
// signature has to stay equal to the definition's, or the test no longer links.
bool DecodeImageRgba(const std::string& bytes, int& w, int& h, std::vector<std::uint8_t>& pixels, std::string& error);
}

namespace {
using namespace Engine;
using Tarvik::CustomProfiler;
using Tarvik::ImageCapturer;

// Adds no state of its own: the pixel camera, the quads and the frame stepping come from
// RenderFixture.
class CaptureTest : public TestSupport::RenderFixture {};

// A scale of 1 hands back the source pointer itself, not a copy, so a caller that destroys the
// result would destroy the source too. Other scales make a new texture in the source's format.
TEST_F(CaptureTest, ScaledTexturesKeepTheSourceAtOneAndTruncateOtherwise) {
    // Odd sides make truncation visible: 101 × 0.5 = 50.5 gives 50 and 51 × 0.5 = 25.5 gives 25.
    Texture2D src("src", 101, 51, TextureFormat::RGBA32);
    for (int y = 0; y < 51; ++y)
        for (int x = 0; x < 101; ++x) src.SetPixel(x, y, x < 50 ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1));
    src.Apply();
    EXPECT_EQ(ImageCapturer::GetTex2DScaled(&src, 1), &src);
    Texture2D* half = ImageCapturer::GetTex2DScaled(&src, 0.5f);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->width(), 50);
    EXPECT_EQ(half->height(), 25);
    EXPECT_EQ(half->format(), TextureFormat::RGBA32);
    // The red and blue halves meet near x = 25 in the scaled texture. Both samples lie far from
    // that seam, so filtering cannot mix the colours there.
    EXPECT_NEAR(half->GetPixel(2, 2).r, 1, 0.02f);
    EXPECT_NEAR(half->GetPixel(47, 20).b, 1, 0.02f);
    Texture2D r8("r8", 8, 8, TextureFormat::R8);
    EXPECT_EQ(ImageCapturer::GetTex2DScaled(&r8, 0.5f)->format(), TextureFormat::R8);
    // Capturing starts after the successful calls, so the count of 3 belongs to the three refused
    // scales alone, one error for each.
    LogCapture log;
    EXPECT_EQ(ImageCapturer::GetTex2DScaled(&src, 0), nullptr);
    EXPECT_EQ(ImageCapturer::GetTex2DScaled(&src, -2), nullptr);
    EXPECT_EQ(ImageCapturer::GetTex2DScaled(&src, 0.001f), nullptr);  // 0 x 0
    EXPECT_EQ(log.Count(LogType::Error), 3u);
}

TEST_F(CaptureTest, CameraCaptureRestoresEverySettingIncludingADisabledCamera) {
    Camera* cam = PixelCamera(Color(0, 1, 0, 1));
    // The target, the mask and the disabled state set here all differ from what the capture uses
    // or from a fresh camera, so a setting that is not put back shows up below.
    RenderTexture own(32, 16, 0);
    cam->SetTargetTexture(&own);
    cam->SetCullingMask(0x0F);
    cam->SetEnabled(false);
    RenderTexture other(4, 4, 0);
    // The active render target is shared by all rendering code. It is a different texture from the
    // camera's own target, so the two restorations are checked apart.
    RenderTexture::SetActive(&other);
    Texture2D* shot = ImageCapturer::GetTex2DByCam(cam, Rect(0, 0, 8, 4), std::nullopt, TextureFormat::RGBA32);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width(), 8);
    // The clear colour arrives although the camera is disabled, so the capture renders it
    // regardless of that flag.
    EXPECT_EQ(shot->GetPixel(3, 2), Color(0, 1, 0, 1));
    EXPECT_EQ(cam->cullingMask(), 0x0Fu);
    EXPECT_EQ(cam->targetTexture(), &own);
    EXPECT_FALSE(cam->enabled());  // left as it was
    EXPECT_EQ(RenderTexture::active(), &other);

    cam->SetEnabled(true);
    Material red(Shader::Find("Unlit/Texture"));
    red.SetColor("_Color", Color(1, 0, 0, 1));
    // Layer 6 is bit 0x40, outside the camera's own mask 0x0F, so the quad can only appear if the
    // mask passed to the capture replaces that one.
    Quad(0, 0, 8, 8, &red)->gameObject()->SetLayer(6);
    shot = ImageCapturer::GetTex2DByCam(cam, Rect(0, 0, 8, 4), 1 << 6, TextureFormat::RGBA32);
    // Rows count from the top, so row 3 of 4 is the bottom one, where the quad touches the origin.
    EXPECT_EQ(shot->GetPixel(0, 3), Color(1, 0, 0, 1));  // drawn under the given layer mask (bottom-left)
    EXPECT_EQ(shot->GetPixel(6, 0), Color(0, 1, 0, 1));
    EXPECT_EQ(cam->cullingMask(), 0x0Fu);
    EXPECT_TRUE(cam->enabled());

    // A rect offset past the temporary target: its size, transparent black outside, one error.
    LogCapture log;
    // The rect spans columns 4 to 11 of a target 8 wide. Shot columns 0 to 3 come from target
    // columns 4 to 7, and columns 4 to 7 have no source.
    shot = ImageCapturer::GetTex2DByCam(cam, Rect(4, 0, 8, 4), std::nullopt, TextureFormat::RGBA32);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width(), 8);
    EXPECT_EQ(shot->GetPixel(1, 1), Color(0, 1, 0, 1));
    EXPECT_EQ(shot->GetPixel(6, 1), Color(0, 0, 0, 0));
    EXPECT_EQ(log.Count(LogType::Error), 1u);
}

TEST_F(CaptureTest, RectCaptureAndJpegOfTheScreen) {
    PixelCamera(Color(0, 0, 1, 1));
    RunFrames(1);
    // The fractional width 10.7 is cut to 10, not rounded to 11.
    Texture2D* t = ImageCapturer::GetTex2DByRect(Rect(2, 2, 10.7f, 4), TextureFormat::RGB24);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 10);
    // RGB24 stores no alpha, so it reads back as 1.
    EXPECT_EQ(t->GetPixel(0, 0), Color(0, 0, 1, 1));
    // 0 and 500 are extreme qualities that must still yield a decodable picture.
    for (int quality : {0, 50, 500}) {
        const auto jpg = ImageCapturer::GetJPGByTex2D(t, quality, 2);
        int w = 0, h = 0;
        std::vector<std::uint8_t> px;
        std::string err;
        ASSERT_TRUE(Package::DecodeImageRgba(std::string(jpg.begin(), jpg.end()), w, h, px, err)) << quality;
        // The scale of 2 is applied before encoding: 10 x 4 becomes 20 x 8.
        EXPECT_EQ(w, 20);
        EXPECT_EQ(h, 8);
        // Byte 2 is the blue of the first RGBA pixel. JPEG is lossy, hence the wide tolerance.
        EXPECT_NEAR(px[2], 255, 40);
    }
    // A scale of 0, which GetTex2DScaled refuses, gives an empty result instead of a crash.
    EXPECT_TRUE(ImageCapturer::GetJPGByTex2D(t, 80, 0).empty());
}

TEST_F(CaptureTest, ScriptsCallTheCapturer) {
    PixelCamera(Color(1, 0, 0, 1));
    RunFrames(1);
    Lua::LuaState lua;
    Tarvik::PublishCaptureUtils(lua);
    // The script's four return values fill the tuple in order, and # gives the length of the JPEG
    // data.
    auto [w, h, same, jpg] = lua.Eval<std::tuple<int, int, bool, int>>(R"(
        local IC = Host.Tarvik.ImageCapturer
        local t = IC.GetTex2DByRect(Host.Engine.Rect(0, 0, 6, 3), Host.Engine.TextureFormat.RGBA32)
        return t.width, t.height, IC.GetTex2DScaled(t, 1) == t, #IC.GetJPGByTex2D(t, 90, 0.5)
    )", "capture");
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 3);
    EXPECT_TRUE(same);
    // Even a 3 x 1 picture carries more than 100 bytes of JPEG headers and tables.
    EXPECT_GT(jpg, 100);
}

TEST_F(CaptureTest, ProfilerReadoutPlaceTextAndSmoothing) {
    Screen::SetResolution(1920, 1080);
    auto* p = GameObject::Create("Profiler")->AddComponent<CustomProfiler>();
    // An interval of 0 is raised to 0.0001, which is shorter than any frame here, so the first
    // frame already takes a sample.
    p->SetUpdateInterval(0);
    EXPECT_FLOAT_EQ(p->mUpdateInterval, 0.0001f);
    RunFrames(1, 0.02);
    // The size fits a fiftieth of the screen height, cut to an integer: 1080 / 50 = 21.6 gives 21,
    // and 500 gives 10 in the next test.
    EXPECT_EQ(p->mStyle.fontSize, 21);
    EXPECT_EQ(p->mRect, Rect(50, 0, 1920, 21));
    EXPECT_EQ(p->mStyle.normal.textColor, Color(1, 1, 1, 1));
    EXPECT_NEAR(p->mFps, 0.5f, 1e-4f);  // 0.01 × (50 − 0)
    // GetFPS gives the plain rate of the frame, 1 / 0.02, while mFps has moved only a hundredth of
    // the way there from 0.
    EXPECT_NEAR(p->GetFPS(), 50, 0.01f);
    EXPECT_FLOAT_EQ(p->mCountDown, 0.0001f);  // a heap sample was taken (the size reads 0 under ASan)
    EXPECT_GE(p->mMaxHeapSize, p->mHeapSize);
    const auto& labels = GUI::labels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, p->Readout());
    EXPECT_EQ(labels[0].position, Rect(50, 0, 1920, 21));

    // The values are the frame rate, the heap size and the largest heap size. Halves round up
    // (59.5 to 60, 1.25 to 1.3), and rounding comes before grouping, so 999.95 gains a comma as
    // 1,000.0.
    struct Case {
        double v[3];
        const char* text;
    } cases[] = {
        {{59.5, 1.25, 1234.56}, "(60fps, heap_mem:1.3Mb,max_heap_mem:1,234.6Mb)"},
        {{1234567.4, 0, 0.04}, "(1,234,567fps, heap_mem:0.0Mb,max_heap_mem:0.0Mb)"},
        {{0.5, 999.95, 12.0}, "(1fps, heap_mem:1,000.0Mb,max_heap_mem:12.0Mb)"},
    };
    for (const Case& c : cases) EXPECT_EQ(CustomProfiler::FormatPattern(p->mPattern, c.v, 3), c.text);
}

TEST_F(CaptureTest, ProfilerReadoutIsDrawnInWhiteInTheTopLeftCorner) {
    constexpr int w = 1000, h = 500;  // font size 10, label rect (50, 0, 1000, 10) from the top-left
    Screen::SetResolution(w, h);
    PixelCamera(Color(0, 0, 0, 1), 0, w, h);
    GameObject::Create("Profiler")->AddComponent<CustomProfiler>();
    RunFrames(2, 0.02);
    Texture2D shot("shot", w, h, TextureFormat::RGBA32);
    shot.ReadPixels(Rect(0, 0, w, h), 0, 0);
    // The bounds start inverted. If no pixel is lit, x0 stays 1000 and x1 stays -1, and the
    // assertion after the loop fails.
    int x0 = w, x1 = -1, y0 = h, white = 0, tinted = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color c = shot.GetPixel(x, y);  // rows from the top
            if (c.r < 0.1f && c.g < 0.1f && c.b < 0.1f) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y);
            white += c.r > 0.6f;
            // Smoothed glyph edges are grey, with equal channels, so only coloured pixels count as
            // tinted.
            tinted += std::fabs(c.r - c.b) > 0.02f || std::fabs(c.r - c.g) > 0.02f;
        }
    ASSERT_LE(x0, x1) << "nothing drawn";
    EXPECT_GE(x0, 50);
    EXPECT_LE(x0, 53);
    EXPECT_GT(x1, 200);  // a line of about 50 characters
    EXPECT_LT(x1, 600);
    EXPECT_GE(y0, 0);
    // A second pass over the columns found above looks for the lowest lit row. Rows 0 to 9 belong
    // to the label.
    int y1 = 0;
    for (int y = 0; y < h; ++y)
        for (int x = x0; x <= x1; ++x)
            if (shot.GetPixel(x, y).r > 0.1f) y1 = std::max(y1, y);
    EXPECT_LT(y1, 10);  // within the label's 10 rows
    EXPECT_GT(white, 30);
    EXPECT_EQ(tinted, 0);
}

}  // namespace
