// A UI frame of 1,000 images from one atlas and 100 texts at 1280x720 (unchanged, and with 5% recoloured each
// frame) against a raw GL loop drawing the same quads from a ready buffer (one draw per texture); a 1920x1080
// capture (read-back, flip, PNG) against stb_image_write's PNG encoder on the same pixels.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>
#include <vector>


#include "BaseFrame/Common/ComponentExtension.h"
#include "bench/support/BenchSupport.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/render/Graphics.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/ImageEncoding.h"
#include "platform/render/ScreenCapture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDrawer.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/text/FontEngine.h"
#include "support/EngineFixture.h"

namespace {
using namespace Engine;

// Draws one test scene through the UI system and again with bare GL calls, and times screen
// capture with PNG encoding beside a second encoder. Scene builds the world, atlas, images and
// texts and runs two frames, so the timed loops start from built content. The raw GL benchmark
// needs a Scene as well, because it copies atlas pixels, glyph quads and the glyph texture into
// its own GL objects. The frame loops end with a finish call, so that drawing work falls inside
// the iteration that caused it.
constexpr int kImages = 1000, kTexts = 100;

// One textured rectangle that shows the part of the atlas given by uv. atlas is a borrowed
// pointer; Scene owns the texture and gives the same one to each image.
class AtlasImage : public Graphic {
public:
    Texture2D* atlas = nullptr;
    Rect uv;
    Texture2D* mainTexture() const override { return atlas; }
    // Emits the corners in the order bottom left, top left, top right, bottom right, with the
    // texture corners to match. The colour is written into the vertices, so a new colour needs the
    // mesh to be populated again.
    void OnPopulateMesh(VertexHelper& vh) override {
        vh.Clear();
        const Rect r = rectTransform()->rect();
        const UIVertex q[4] = {UIVertex::Make({r.xMin(), r.yMin(), 0}, mColor, {uv.xMin(), uv.yMin()}),
                               UIVertex::Make({r.xMin(), r.yMax(), 0}, mColor, {uv.xMin(), uv.yMax()}),
                               UIVertex::Make({r.xMax(), r.yMax(), 0}, mColor, {uv.xMax(), uv.yMax()}),
                               UIVertex::Make({r.xMax(), r.yMin(), 0}, mColor, {uv.xMax(), uv.yMin()})};
        vh.AddUIVertexQuad(q);
    }
};

struct Scene {
    TestSupport::TempDir dir;
    std::unique_ptr<World> world;
    std::unique_ptr<Texture2D> atlas;
    std::vector<AtlasImage*> images;
    std::vector<Text*> texts;

    Scene() {
        world = std::make_unique<World>(TestSupport::ManualOptions(dir.path()));
        Screen::SetResolution(1280, 720);
        RegisterUITypes();
        atlas = std::make_unique<Texture2D>("atlas", 256, 256, TextureFormat::RGBA32);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) atlas->SetPixel(x, y, Color(x / 255.f, y / 255.f, 0.5f, 1));
        atlas->Apply();
        auto* go = GameObject::Create("Canvas");
        go->AddComponent<RectTransform>();
        go->AddComponent<Canvas>();
        for (int i = 0; i < kImages; ++i) {
            auto* child = GameObject::Create("Image", go->transform());
            auto* rt = child->AddComponent<RectTransform>();
            rt->SetAnchorMin({0, 0});
            rt->SetAnchorMax({0, 0});
            // Forty columns 32 apart and 25 rows 28 apart span 1280 by 700, within the 1280 by 720
            // screen: image 41 goes to (32, 28).
            rt->SetAnchoredPosition({static_cast<float>((i % 40) * 32), static_cast<float>((i / 40) * 28)});
            rt->SetSizeDelta({30, 26});
            auto* img = child->AddComponent<AtlasImage>();
            img->atlas = atlas.get();
            // The atlas is treated as 8 by 8 tiles of 32 pixels, repeating after 64 images: image
            // 13 takes column 5, row 1, so its uv starts at (0.625, 0.125).
            img->uv = Rect((i % 8) / 8.f, (i / 8 % 8) / 8.f, 1 / 8.f, 1 / 8.f);
            images.push_back(img);
        }
        // Texts over the images, after them in drawing order: five columns of twenty.
        for (int i = 0; i < kTexts; ++i) {
            auto* child = GameObject::Create("Text", go->transform());
            auto* rt = child->AddComponent<RectTransform>();
            rt->SetAnchorMin({0, 0});
            rt->SetAnchorMax({0, 0});
            rt->SetPivot({0, 0});
            // Text 7 goes to (512, 36); the last row starts at 684 and, at 34 high, ends at 718,
            // just inside the screen.
            rt->SetAnchoredPosition({static_cast<float>((i % 5) * 256), static_cast<float>((i / 5) * 36)});
            rt->SetSizeDelta({250, 34});
            auto* t = child->AddComponent<Text>();
            t->SetFontSize(16);
            t->SetColor(Color::white());
            t->SetText("Player " + std::to_string(i) + ": 12,345 coins, level " + std::to_string(i % 50));
            texts.push_back(t);
        }
        // BM_RawGLSameQuads reads the texts' generated quads and the glyph atlas right after
        // construction, so the texts must have been through a frame by then.
        world->RunFrames(2);
    }
};

void BM_UIFrameUnchanged(benchmark::State& state) {
    Scene s;
    // Draws made while the scene was built are cleared, so that dividing by n gives the calls per
    // timed frame.
    Graphics::ResetStats();
    long long n = 0;
    for (auto _ : state) {
        s.world->RunFrames(1);
        Graphics::Finish();
        ++n;
    }
    state.counters["draws"] = CanvasDrawer::lastDrawCalls();
    state.counters["frameDraws"] = static_cast<double>(Graphics::drawCalls()) / static_cast<double>(n);
}
BENCHMARK(BM_UIFrameUnchanged)->Unit(benchmark::kMillisecond);

void BM_UIFrameFivePercentRecoloured(benchmark::State& state) {
    Scene s;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        const Color c(1, (frame % 2) ? 0.5f : 1.f, 1, 1);
        // Takes 50 images, 20 apart, and moves on by one each frame: frame 1 takes 1, 21 and so on
        // up to 981. The modulo wraps the end, as in frame 20, where 980 + 20 becomes 0. The texts
        // follow the same steps with five of 100.
        for (int i = 0; i < kImages / 20; ++i) s.images[static_cast<size_t>((i * 20 + frame) % kImages)]->SetColor(c);
        for (int i = 0; i < kTexts / 20; ++i) s.texts[static_cast<size_t>((i * 20 + frame) % kTexts)]->SetColor(c);
        s.world->RunFrames(1);
        Graphics::Finish();
    }
    state.counters["draws"] = CanvasDrawer::lastDrawCalls();
}
BENCHMARK(BM_UIFrameFivePercentRecoloured)->Unit(benchmark::kMillisecond);

// Builds a program whose vertex shader turns pixel positions into clip space: with a 1280 by 720
// screen, (640, 360) becomes (0, 0). alphaFromRed is for a single-channel texture: red becomes
// alpha and the colour comes from the vertex. Locations 0, 1 and 2 must match the attribute
// pointers in BM_RawGLSameQuads, which also deletes the program.
GLuint CompileRaw(bool alphaFromRed) {
    const char* vs = "#version 300 es\nlayout(location=0) in vec2 p; layout(location=1) in vec2 uv; layout(location=2) in vec4 c;\n"
                     "out vec2 v_uv; out vec4 v_c; uniform vec2 screen;\n"
                     "void main(){ v_uv = uv; v_c = c; gl_Position = vec4(p / screen * 2.0 - 1.0, 0.0, 1.0); }\n";
    const char* fs = alphaFromRed
        ? "#version 300 es\nprecision highp float; in vec2 v_uv; in vec4 v_c; uniform sampler2D tex; out vec4 o;\n"
          "void main(){ vec4 c = vec4(1.0, 1.0, 1.0, texture(tex, v_uv).r) * v_c; if (c.a <= 0.001) discard; o = c; }\n"
        : "#version 300 es\nprecision highp float; in vec2 v_uv; in vec4 v_c; uniform sampler2D tex; out vec4 o;\n"
          "void main(){ vec4 c = texture(tex, v_uv) * v_c; if (c.a <= 0.001) discard; o = c; }\n";
    return BenchSupport::LinkProgram(vs, fs);
}

// The same quads from a ready buffer: one draw for the image atlas, one for the glyph atlas.
void BM_RawGLSameQuads(benchmark::State& state) {
    Scene s;
    GraphicsDevice::BindScreen();
    std::vector<float> v;
    std::vector<unsigned> idx;
    // Adds four vertices of 8 floats and two triangles. base is taken before the insert, so the
    // indices point at the new vertices: the second quad has base 4 and gets 4, 5, 6, 6, 7, 4.
    auto quad = [&](const float (&q)[4][8]) {
        const unsigned base = static_cast<unsigned>(v.size() / 8);
        for (const auto& row : q) v.insert(v.end(), row, row + 8);
        for (unsigned k : {0u, 1u, 2u, 2u, 3u, 0u}) idx.push_back(base + k);
    };
    for (int i = 0; i < kImages; ++i) {
        // Repeats the grid and tile arithmetic of Scene, so a change there has to be made here
        // too.
        const float x = static_cast<float>((i % 40) * 32), y = static_cast<float>((i / 40) * 28);
        const float u0 = (i % 8) / 8.f, v0 = (i / 8 % 8) / 8.f;
        quad({{x, y, u0, v0, 1, 1, 1, 1},
              {x, y + 26, u0, v0 + 0.125f, 1, 1, 1, 1},
              {x + 30, y + 26, u0 + 0.125f, v0 + 0.125f, 1, 1, 1, 1},
              {x + 30, y, u0 + 0.125f, v0, 1, 1, 1, 1}});
    }
    // Stored before text is added: 1000 quads give 6000 indices, which is also where the text
    // indices start.
    const GLsizei imageIndices = static_cast<GLsizei>(idx.size());
    for (Text* t : s.texts) {
        // Glyph corners are local to their text, so its matrix moves them to the world positions
        // that the shader reads as pixels.
        const Matrix4x4 m = t->transform()->localToWorldMatrix();
        for (const TextQuad& q : t->cachedTextGenerator().quads()) {
            if (!q.visible) continue;
            float r[4][8];
            for (int k = 0; k < 4; ++k) {
                const Vector3 p = m.MultiplyPoint(q.v[k].position);
                const Color c = q.v[k].color;
                const float row[8] = {p.x, p.y, q.v[k].uv0.x, q.v[k].uv0.y, c.r, c.g, c.b, c.a};
                std::copy(row, row + 8, r[k]);
            }
            quad(r);
        }
    }
    const GLsizei textIndices = static_cast<GLsizei>(idx.size()) - imageIndices;
    GLuint vao, vbo, ibo, tex[2];
    glGenVertexArrays(1, &vao);
    // The vertex array records the attribute pointers and the index buffer binding, so it is bound
    // before they are set and the timed loop need not repeat them.
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * 4), v.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // A vertex is 32 bytes: position at 0, texture coordinates at 8, colour at 16.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
    glGenTextures(2, tex);
    glBindTexture(GL_TEXTURE_2D, tex[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, s.atlas->pixels().data());
    // Just level 0 is uploaded, while the default minification filter expects mipmaps; without
    // this the texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const Texture2D* glyphs = FontEngine::Instance().atlas().texture();
    glBindTexture(GL_TEXTURE_2D, tex[1]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, glyphs->width(), glyphs->height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 glyphs->pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLuint prog[2] = {CompileRaw(false), CompileRaw(true)};
    for (GLuint p : prog) {
        glUseProgram(p);
        // glUniform calls act on the program in use, hence glUseProgram first. The size must equal
        // the resolution set in Scene.
        glUniform2f(glGetUniformLocation(p, "screen"), 1280, 720);
        glUniform1i(glGetUniformLocation(p, "tex"), 0);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    // The corners run clockwise, which GL takes as back-facing by default, so culling could drop
    // the quads.
    glDisable(GL_CULL_FACE);
    for (auto _ : state) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(prog[0]);
        glBindTexture(GL_TEXTURE_2D, tex[0]);
        glDrawElements(GL_TRIANGLES, imageIndices, GL_UNSIGNED_INT, nullptr);
        glUseProgram(prog[1]);
        glBindTexture(GL_TEXTURE_2D, tex[1]);
        // The offset is in bytes: 6000 indices of 4 bytes put the text at 24000.
        glDrawElements(GL_TRIANGLES, textIndices, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(imageIndices) * 4));
        glFinish();
    }
    state.counters["draws"] = 2;
    for (GLuint p : prog) glDeleteProgram(p);
    glDeleteTextures(2, tex);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    glBindVertexArray(0);
}
BENCHMARK(BM_RawGLSameQuads)->Unit(benchmark::kMillisecond);

struct BigScreen {
    TestSupport::TempDir dir;
    std::unique_ptr<World> world;
    BigScreen() {
        world = std::make_unique<World>(TestSupport::ManualOptions(dir.path()));
        BenchSupport::PaintStructuredScreen();
    }
};

void BM_Capture1080pToPNG(benchmark::State& state) {
    BigScreen s;
    size_t bytes = 0;
    for (auto _ : state) {
        // Capture and encoding are both inside the loop, so the time covers the whole path from
        // screen to PNG.
        auto tex = ScreenCapture::CaptureScreenshotAsTexture();
        auto png = ImageEncoding::EncodeToPNG(*tex);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Capture1080pToPNG)->Unit(benchmark::kMillisecond);

void BM_StbPNGOfTheSamePixels(benchmark::State& state) {
    BigScreen s;
    // Captured once, outside the loop, so just the encoder is timed; png_bytes lets its output
    // size be set against the other benchmark's.
    auto tex = ScreenCapture::CaptureScreenshotAsTexture();
    size_t bytes = 0;
    for (auto _ : state) {
        auto out = Tarvik::ComponentExtension::EncodeTexToPNG(tex.get());  // stb_image_write
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StbPNGOfTheSamePixels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
