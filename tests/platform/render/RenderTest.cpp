/*
 * Draws small scenes on a 32 x 16 screen and checks single pixels of the result, with a few checks
 * of shader parsing and image encoding beside them. A typical test makes a camera whose units are
 * pixels, places quads, runs a frame and reads back the active render target. Which target is
 * active matters: ExpectPx reads the screen unless a RenderTexture was made active, so tests that
 * switch it set it back to null. Screen coordinates count from the bottom left, while texture rows
 * count from the top.
 */
#include <cmath>
#include <fstream>

#include "platform/core/Debug.h"
#include "platform/render/CommandBuffer.h"
#include "platform/render/Graphics.h"
#include "platform/render/ImageEncoding.h"
#include "platform/render/MaterialPropertyBlock.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/SortingGroup.h"
#include "platform/render/SpriteMask.h"
#include "platform/render/SpriteRenderer.h"
#include "tests/platform/render/RenderFixture.h"

namespace Engine::Package {
// Declared by hand, so the signature here has to stay equal to that of the definition or the test
// no longer links. Size, pixels and error text come back through the references.
bool DecodeImageRgba(const std::string& bytes, int& w, int& h, std::vector<std::uint8_t>& pixels, std::string& error);
}

namespace {
using namespace Engine;

// A failed decode gives an empty vector. The error text is dropped, so callers have to check the
// size or the content.
std::vector<std::uint8_t> Decode(const std::string& bytes, int& w, int& h) {
    std::vector<std::uint8_t> px;
    std::string err;
    if (!Package::DecodeImageRgba(bytes, w, h, px, err)) px.clear();
    return px;
}

// Binary mode keeps the bytes as they are, without newline conversion. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
using TestSupport::RenderFixture;

class RenderTest : public RenderFixture {};

TEST_F(RenderTest, CameraClearsAndDrawsQuadsWherePlaced) {
    PixelCamera(Color(0, 0, 1, 1));
    Quad(0, 0, 8, 8, MakeMaterial("Unlit/Texture", Color(1, 0, 0, 1)));
    RunFrames(1);
    ExpectPx(2, 2, {255, 0, 0, 255});
    ExpectPx(7, 7, {255, 0, 0, 255});
    // The quad's range is half open: pixel 7 is its last one and pixel 8 already shows the clear
    // colour.
    ExpectPx(8, 8, {0, 0, 255, 255});
    ExpectPx(31, 15, {0, 0, 255, 255});
}

TEST_F(RenderTest, CamerasDrawInDepthOrderAndCullByLayer) {
    Camera* back = PixelCamera(Color(0, 0, 1, 1), 0);
    Camera* front = PixelCamera(Color(0, 0, 0, 1), 1);
    // Clears depth alone, so the picture of the first camera stays and its depth values cannot
    // hide what this camera draws.
    front->SetClearFlags(CameraClearFlags::Depth);
    front->SetCullingMask(1u << 5);
    // The two masks are complements, so a quad is drawn by exactly one of the cameras, depending
    // on whether it is on layer 5.
    back->SetCullingMask(~(1u << 5));
    auto* onFive = Quad(0, 0, 4, 4, MakeMaterial("Unlit/Texture", Color(0, 1, 0, 1)));
    onFive->gameObject()->SetLayer(5);
    Quad(2, 0, 6, 4, MakeMaterial("Unlit/Texture", Color(1, 0, 0, 1)), 5);
    RunFrames(1);
    ExpectPx(1, 1, {0, 255, 0, 255});
    ExpectPx(3, 1, {0, 255, 0, 255});  // the later camera draws over the first
    ExpectPx(5, 1, {255, 0, 0, 255});
    front->SetDepth(-1);  // now drawn first, then cleared over by the other camera
    RunFrames(1);
    ExpectPx(1, 1, {0, 0, 255, 255});
}

TEST_F(RenderTest, CameraRendersIntoItsTargetTexture) {
    RenderTexture rt(8, 8, 24);
    // The camera is sized 8 x 8 like its target, so one world unit is still one pixel there.
    Camera* cam = PixelCamera(Color(1, 1, 0, 1), 0, 8, 8);
    cam->SetTargetTexture(&rt);
    Quad(0, 0, 4, 8, MakeMaterial("Unlit/Texture", Color(1, 0, 0, 1)));
    RunFrames(1);
    // ExpectPx reads the active target, so the texture has to be made active before its pixels can
    // be checked.
    RenderTexture::SetActive(&rt);
    ExpectPx(1, 1, {255, 0, 0, 255});
    ExpectPx(6, 1, {255, 255, 0, 255});
    RenderTexture::SetActive(nullptr);
    ExpectPx(1, 1, {0, 0, 0, 255});  // the screen was not drawn
}

TEST_F(RenderTest, TexturesUploadUprightAndR8SamplesItsRedChannel) {
    // 2x2 texture, rows top to bottom: top row red, bottom row green.
    Texture2D tex("t", 2, 2, std::vector<std::uint8_t>{255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255});
    // Point filtering keeps the two rows from blending, so pixels near the border have pure
    // colours too.
    tex.SetFilterMode(FilterMode::Point);
    PixelCamera();
    Material* m = MakeMaterial("Unlit/Texture", Color::white());
    m->SetTexture("_MainTex", &tex);
    // The 2 x 2 texture is stretched over 8 x 8 pixels, so its top row covers y 4 to 7 and its
    // bottom row y 0 to 3.
    Quad(0, 0, 8, 8, m);
    Texture2D r8("r8", 1, 1, TextureFormat::R8);
    // A single channel of 128 must arrive as red, with green and blue 0 and alpha full.
    r8.mutablePixels()[0] = 128;
    r8.Apply();
    Material* mr = MakeMaterial("Unlit/Texture", Color::white());
    mr->SetTexture("_MainTex", &r8);
    Quad(16, 0, 20, 4, mr);
    RunFrames(1);
    ExpectPx(2, 6, {255, 0, 0, 255});
    ExpectPx(2, 1, {0, 255, 0, 255});
    ExpectPx(17, 1, {128, 0, 0, 255});
    // Changed pixels reach the GPU after Apply.
    tex.SetPixel(0, 1, Color(0, 0, 1, 1));
    // Row 1 is the bottom row of the texture, which is why the pixel at y 1 is the one that
    // changes.
    tex.SetPixel(1, 1, Color(0, 0, 1, 1));
    tex.Apply();
    RunFrames(1);
    ExpectPx(2, 1, {0, 0, 255, 255});
}

TEST_F(RenderTest, BrokenShaderLogsItsNameAndDrawsMagenta) {
    std::string err;
    auto bad = Shader::Parse(
        "Shader \"Test/Broken\"\nPass\n  Vertex\nvoid main() { gl_Position = vec4(a_position, 1.0); }\n  Fragment\n"
        "out vec4 c;\nvoid main() { c = undefined_thing; }\n  EndPass\n",
        &err);
    // Parsing succeeds, because it checks the structure and not the GLSL. The undefined name comes
    // to light when the program is compiled for drawing.
    ASSERT_NE(bad, nullptr) << err;
    Material m(bad.get());
    PixelCamera();
    Quad(0, 0, 4, 4, &m);
    // Opened before the first frame, since that is when the compile error is logged. Two frames
    // with a count of 1 show that the failure is remembered and not logged again for each frame.
    LogCapture log;
    RunFrames(2);
    EXPECT_TRUE(log.Contains("Shader Test/Broken failed to compile: fragment: ", LogType::Error)) << log.Dump();
    EXPECT_EQ(log.Count(LogType::Error), 1u);
    ExpectPx(1, 1, {255, 0, 255, 255});
}

TEST_F(RenderTest, ShaderParserRejectsMalformedText) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"Pass\n  Vertex\nx\n  Fragment\ny\n  EndPass\n", "no Shader name"},
        {"Shader \"a\"\n", "no Pass"},
        {"Shader \"a\"\nProperties\n  _C Color 1 1\nEnd\n", "line 3: property _C needs 4 default value(s)"},
        {"Shader \"a\"\nProperties\n  _C Colour 1\nEnd\n", "line 3: unknown property type Colour"},
        {"Shader \"a\"\nPass\n  Blend Sometimes\n", "line 3: bad Blend"},
        {"Shader \"a\"\nPass\n  Vertex\nvoid main(){}\n", "Vertex without Fragment"},
        {"Shader \"a\"\nProperties\n  _A Float 1\n", "Properties without End"},
        {"\v\nShader \"a\"\n\f\n", "no Pass"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(Shader::Parse(c.text, &err), nullptr) << c.text;
        EXPECT_NE(err.find(c.error), std::string::npos) << c.text << " gave " << err;
    }
    Shader* ui = Shader::Find("UI/Default");
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->HasProperty("_Stencil"));
    EXPECT_TRUE(ui->HasProperty("_ClipRect"));
    EXPECT_EQ(ui->renderQueue(), 3000);
    LogCapture log;
    EXPECT_EQ(Shader::Find("No/Such"), nullptr);
    EXPECT_EQ(Shader::Find("No/Such"), nullptr);
    // The name was looked up twice but logged once, so a repeated miss stays quiet.
    EXPECT_EQ(log.Count(LogType::Error), 1u);
}

TEST_F(RenderTest, ShaderAliasesFindTheSameShader) {
    std::string err;
    // The aliases must come back in the order of the text, and the main name is not among them.
    auto sh = Shader::Parse("Shader \"Test/Main\"\nAlias \"Test/Other\"\nAlias \"Test/Third\"\nPass\n  Vertex\n"
                            "void main() { gl_Position = vec4(a_position, 1.0); }\n  Fragment\nout vec4 c;\n"
                            "void main() { c = vec4(1.0); }\n  EndPass\n",
                            &err);
    ASSERT_TRUE(sh) << err;
    EXPECT_EQ(sh->name(), "Test/Main");
    EXPECT_EQ(sh->aliases(), (std::vector<std::string>{"Test/Other", "Test/Third"}));
    // The built-in blur is also the backdrop blur.
    Shader* blur = Shader::Find("Tarvik/Blur");
    ASSERT_NE(blur, nullptr);
    // The pointers are compared: an alias has to lead to the very same shader and not to a second
    // copy.
    EXPECT_EQ(Shader::Find("Hidden/WindowBlur"), blur);
}

TEST_F(RenderTest, PropertyBlockChangesOneRendererOnly) {
    PixelCamera();
    Material* shared = MakeMaterial("Unlit/Texture", Color(1, 0, 0, 1));
    auto* a = Quad(0, 0, 4, 4, shared);
    Quad(8, 0, 12, 4, shared);
    MaterialPropertyBlock block;
    block.SetColor("_Color", Color(0, 1, 0, 1));
    a->SetPropertyBlock(block);
    RunFrames(1);
    ExpectPx(1, 1, {0, 255, 0, 255});
    ExpectPx(9, 1, {255, 0, 0, 255});
    // The override belongs to the renderer, so the material it shares with the other quad must
    // keep its red.
    EXPECT_EQ(shared->GetColor("_Color"), Color(1, 0, 0, 1));
}

TEST_F(RenderTest, SortingOrdersClampTo16BitsAndSortTransparentRenderers) {
    PixelCamera();
    // Both quads cover the same pixels, so the visible colour tells which was drawn last. Red was
    // created first but has the higher order, 5 against 4, and so must end up on top.
    auto* low = Quad(0, 0, 8, 8, MakeMaterial("Sprites/Default", Color(1, 0, 0, 1)));
    auto* high = Quad(0, 0, 8, 8, MakeMaterial("Sprites/Default", Color(0, 1, 0, 1)));
    low->SetSortingOrder(5);
    high->SetSortingOrder(4);
    RunFrames(1);
    ExpectPx(2, 2, {255, 0, 0, 255});
    // The value has to be clamped and not cut to 16 bits: 100000 would wrap to -31072 and put the
    // green quad below the red one.
    high->SetSortingOrder(100000);
    EXPECT_EQ(high->sortingOrder(), 32767);
    RunFrames(1);
    ExpectPx(2, 2, {0, 255, 0, 255});
    // A sorting group sorts its renderers as one unit at the group's order.
    auto* group = GameObject::Create("Group");
    // The child still has its own order of 32767, but outside the group the group's -10 is what
    // counts, so it falls behind the red quad with 5.
    group->AddComponent<SortingGroup>()->SetSortingOrder(-10);
    high->transform()->SetParent(group->transform(), true);
    RunFrames(1);
    ExpectPx(2, 2, {255, 0, 0, 255});
}

TEST_F(RenderTest, SpriteMaskShowsSpritesInsideItsRangeOnly) {
    // 64 bytes are 4 x 4 pixels of 4 channels, all opaque white. The wide texture needs 16 x 4 x 4
    // = 256.
    Texture2D white("w", 4, 4, std::vector<std::uint8_t>(64, 255));
    Sprite maskSprite("m", &white, Rect(0, 0, 4, 4), Vector2(0, 0));
    Texture2D wide("wide", 16, 4, std::vector<std::uint8_t>(256, 255));
    Sprite fill("f", &wide, Rect(0, 0, 16, 4), Vector2(0, 0));
    PixelCamera();
    auto* maskGo = GameObject::Create("Mask");
    maskGo->transform()->SetLocalScale({100, 100, 1});  // 1 sprite pixel = 1 screen pixel
    auto* mask = maskGo->AddComponent<SpriteMask>();
    mask->SetSprite(&maskSprite);
    // The mask acts on sorting orders between 0 and 10. The sprite's 5 lies inside that range, and
    // the 20 it gets later does not.
    mask->SetFrontSortingOrder(10);
    mask->SetBackSortingOrder(0);
    auto* sGo = GameObject::Create("Sprite");
    sGo->transform()->SetLocalScale({100, 100, 1});
    auto* s = sGo->AddComponent<SpriteRenderer>();
    s->SetSprite(&fill);
    s->SetColor(Color(0, 1, 0, 1));
    s->SetSortingOrder(5);
    s->SetMaskInteraction(SpriteMaskInteraction::VisibleInsideMask);
    RunFrames(1);
    ExpectPx(1, 1, {0, 255, 0, 255});
    ExpectPx(8, 1, {0, 0, 0, 255});
    s->SetMaskInteraction(SpriteMaskInteraction::VisibleOutsideMask);
    RunFrames(1);
    ExpectPx(1, 1, {0, 0, 0, 255});
    ExpectPx(8, 1, {0, 255, 0, 255});
    s->SetSortingOrder(20);  // outside the mask's range: not masked
    s->SetMaskInteraction(SpriteMaskInteraction::VisibleInsideMask);
    RunFrames(1);
    // No mask covers order 20, so there is no inside to show, and the sprite stays hidden even at
    // a pixel that the mask's shape covers.
    ExpectPx(1, 1, {0, 0, 0, 255});
}

TEST_F(RenderTest, CommandBuffersRunAtTheirEventsInOrder) {
    Camera* cam = PixelCamera(Color(0, 0, 0, 1));
    Quad(0, 0, 32, 16, MakeMaterial("Sprites/Default", Color(1, 0, 0, 0.5f)));  // transparent list
    // After opaque: clear to white (the half red lands on it); after alpha: a green square in the corner.
    auto opaque = std::make_shared<CommandBuffer>("opaque");
    opaque->ClearRenderTarget(false, true, Color(1, 1, 1, 1));
    cam->AddCommandBuffer(CameraEvent::AfterForwardOpaque, opaque);
    auto alpha = std::make_shared<CommandBuffer>("alpha");
    RenderTexture green(4, 4, 0);
    // `green` is filled by hand, outside any camera: it is bound first, then a buffer is executed
    // whose camera target is this texture, so the clear lands in it.
    Graphics::BindTarget(&green);
    auto fill = std::make_shared<CommandBuffer>("fill");
    fill->ClearRenderTarget(true, true, Color(0, 1, 0, 1));
    CommandContext gc;
    gc.cameraTarget = &green;
    fill->Execute(gc);
    Shader* copy = Shader::Find("Hidden/BlitCopy");
    Material tint(copy);
    // A size of -2 stands for half the camera's size, here 16 x 8.
    alpha->GetTemporaryRT(Shader::PropertyToID("_Half"), -2, -2);
    alpha->Blit(BuiltinRenderTextureType::CameraTarget, Shader::PropertyToID("_Half"));
    // The blit left the temporary as the target, so the camera's own is set again before the
    // temporary is released.
    alpha->SetRenderTarget(BuiltinRenderTextureType::CameraTarget);
    alpha->ReleaseTemporaryRT(Shader::PropertyToID("_Half"));
    cam->AddCommandBuffer(CameraEvent::AfterForwardAlpha, alpha);
    auto last = std::make_shared<CommandBuffer>("last");
    last->Blit(&green, BuiltinRenderTextureType::CameraTarget, &tint);
    // With both flags false this clears nothing, so the black given here must not show in the copy
    // made next.
    last->ClearRenderTarget(false, false, Color::black());
    RenderTexture corner(32, 16, 0);
    // Copies the camera target as it is at this point, after the green blit. The test reads
    // `corner` later to show that commands run in the order they were recorded.
    last->Blit(BuiltinRenderTextureType::CameraTarget, &corner);
    cam->AddCommandBuffer(CameraEvent::AfterEverything, last);
    // The count is per event: other buffers are attached to the same camera at other events.
    EXPECT_EQ(cam->GetCommandBuffers(CameraEvent::AfterForwardAlpha).size(), 1u);
    RunFrames(1);
    ExpectPx(20, 10, {0, 255, 0, 255});  // the last blit filled the camera target
    RenderTexture::SetActive(&corner);
    ExpectPx(20, 10, {0, 255, 0, 255});
    RenderTexture::SetActive(nullptr);
    // Without the last buffer the earlier result shows: half red over white is 0.5 * (1, 0, 0) +
    // 0.5 * (1, 1, 1) = (1, 0.5, 0.5), or 255, 128, 128. The -1 leaves alpha unchecked.
    cam->RemoveCommandBuffer(CameraEvent::AfterEverything, last);
    RunFrames(1);
    ExpectPx(20, 10, {255, 128, 128, -1}, 4);  // half red over the white clear
    cam->RemoveAllCommandBuffers();
    RunFrames(1);
    ExpectPx(20, 10, {128, 0, 0, -1}, 4);  // half red over the black clear
    EXPECT_EQ(cam->commandBufferCount(), 0);
}

TEST_F(RenderTest, TemporariesOfCameraSizeAndGlobalVectorsReachShaders) {
    std::string err;
    // _Tint is a plain uniform and not listed under Properties, so neither the shader nor the
    // material gives it a value and the global one applies.
    auto sh = Shader::Parse(
        "Shader \"Test/Global\"\nQueue 2000\nPass\n  Cull Off\n  Vertex\n"
        "void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0); }\n  Fragment\n"
        "uniform vec4 _Tint;\nout vec4 c;\nvoid main() { c = _Tint; }\n  EndPass\n",
        &err);
    ASSERT_NE(sh, nullptr) << err;
    Material m(sh.get());
    Camera* cam = PixelCamera();
    Quad(0, 0, 4, 4, &m);
    auto cb = std::make_shared<CommandBuffer>("sizes");
    const int full = Shader::PropertyToID("_Full"), half = Shader::PropertyToID("_HalfTex");
    // -1 stands for the camera's full size and -2 for half of it, so 32 x 16 and 16 x 8 are
    // expected below. The buffer does not release them, and they are read back as global textures
    // under the same names.
    cb->GetTemporaryRT(full, -1, -1);
    cb->GetTemporaryRT(half, -2, -2);
    cb->SetGlobalVector("_Tint", Vector4(0, 0, 1, 1));
    cam->AddCommandBuffer(CameraEvent::BeforeImageEffectsOpaque, cb);
    RunFrames(1);  // the global is set after the opaque quad drew: still its default (black)
    ExpectPx(1, 1, {0, 0, 0, -1});
    RunFrames(1);
    ExpectPx(1, 1, {0, 0, 255, 255});
    // The cast gives null for a missing texture as well as for one of another kind, so the asserts
    // below cover both.
    auto* f = dynamic_cast<RenderTexture*>(Shader::GetGlobalTexture("_Full"));
    auto* h = dynamic_cast<RenderTexture*>(Shader::GetGlobalTexture("_HalfTex"));
    ASSERT_NE(f, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(f->width(), 32);
    EXPECT_EQ(f->height(), 16);
    EXPECT_EQ(h->width(), 16);
    EXPECT_EQ(h->height(), 8);
    // The buffer has to go first: it asks for its temporaries again in each frame, and they would
    // not fall out of use.
    cam->RemoveAllCommandBuffers();
    RunFrames(6);
    EXPECT_EQ(RenderTexture::TemporaryPoolSize(), 0);  // unused temporaries freed after a few frames
}

TEST_F(RenderTest, BlitWithMaterialAndTemporaryPool) {
    Texture2D src("s", 2, 1, std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255});
    src.SetFilterMode(FilterMode::Point);
    RenderTexture* a = RenderTexture::GetTemporary(4, 2, 0);
    // Two texels are stretched over four columns, so columns 0 and 1 become red and 2 and 3 blue.
    Graphics::Blit(&src, a);
    // Blit leaves its destination active, which is why the pixels can be read without a call to
    // SetActive.
    EXPECT_EQ(RenderTexture::active(), a);
    ExpectPx(0, 0, {255, 0, 0, 255});
    ExpectPx(3, 1, {0, 0, 255, 255});
    Material tint(Shader::Find("Unlit/Texture"));
    // Cyan multiplies red to black and leaves blue as it is, so the two checks below show that the
    // material was applied.
    tint.SetColor("_Color", Color(0, 1, 1, 1));
    RenderTexture* b = RenderTexture::GetTemporary(4, 2, 0);
    // `a` has not been released yet, so an equal request must get another texture.
    EXPECT_NE(a, b);
    Graphics::Blit(a, b, &tint);
    ExpectPx(3, 1, {0, 0, 255, 255});
    ExpectPx(0, 0, {0, 0, 0, 255});
    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(RenderTexture::GetTemporary(4, 2, 0), a);  // reused by descriptor
    // The texture was taken a second time just above, so it needs a second release.
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
}

TEST_F(RenderTest, ScreenCaptureIsUprightAndPngJpegRoundTrip) {
    PixelCamera(Color(0, 0, 1, 1));
    // Screen y 12 to 15 are the top four rows, which become rows 0 to 3 of the captured texture.
    Quad(0, 12, 32, 16, MakeMaterial("Unlit/Texture", Color(1, 0, 0, 1)));  // the top rows
    RunFrames(1);
    auto shot = ScreenCapture::CaptureScreenshotAsTexture();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width(), 32);
    EXPECT_EQ(shot->GetPixel(0, 0), Color(1, 0, 0, 1));  // row 0 is the top
    EXPECT_EQ(shot->GetPixel(0, 15), Color(0, 0, 1, 1));
    const auto shots = dir->path() / "shots";
    std::filesystem::create_directories(shots);
    const std::string path = (shots / "shot.png").string();
    ASSERT_TRUE(ScreenCapture::CaptureScreenshot(path));
    int w = 0, h = 0;
    const auto px = Decode(ReadAll(path), w, h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    // PNG loses nothing, so the bytes must be equal. The JPEG below is checked with a tolerance of
    // 12.
    EXPECT_EQ(px, shot->pixels());
    const auto jpg = ImageEncoding::EncodeToJPG(*shot, 90);
    const auto j = Decode(std::string(jpg.begin(), jpg.end()), w, h);
    ASSERT_EQ(j.size(), 32u * 16 * 4);
    EXPECT_NEAR(j[0], 255, 12);
    EXPECT_NEAR(j[2], 0, 12);
    // (15 * 32) * 4 + 2 = 1922 is the blue byte of the first pixel in the bottom row, at 4 bytes a
    // pixel.
    EXPECT_NEAR(j[(15 * 32) * 4 + 2], 255, 12);
    for (const auto& e : std::filesystem::directory_iterator(shots))
        EXPECT_EQ(e.path().extension(), ".png") << "no temporary left: " << e.path();
}

TEST_F(RenderTest, ReadPixelsOutsideTheTargetGivesTransparentBlackAndAnError) {
    PixelCamera(Color(1, 1, 1, 1));
    RunFrames(1);
    Texture2D t("t", 4, 1, TextureFormat::RGBA32);
    LogCapture log;
    // Columns 30 to 33 are asked for but the screen ends at 31. So texels 0 and 1 get the white
    // clear, and 2 and 3 have no source.
    t.ReadPixels(Rect(30, 0, 4, 1), 0, 0);
    EXPECT_EQ(t.GetPixel(1, 0), Color(1, 1, 1, 1));
    EXPECT_EQ(t.GetPixel(2, 0), Color(0, 0, 0, 0));
    // One error for the whole call, although two pixels were outside.
    EXPECT_EQ(log.Count(LogType::Error), 1u);
}

}  // namespace
