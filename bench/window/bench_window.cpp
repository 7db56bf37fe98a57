// The depth pass over 30 shown windows of 100 recorded entries each, against a plain loop writing the same 3,000
// orders into the same components; the lobby backdrop capture at 1920x1080 run from the manager's command buffer,
// against the same seven GL passes written by hand with the same shader code.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "HUD/Window/BaseWindow.h"
#include "HUD/Window/LayerManager.h"
#include "HUD/Window/WindowChildSorter.h"
#include "HUD/Window/WindowManager.h"
#include "HUD/Window/WindowSorter.h"
#include "HUD/Window/WindowTypes.h"
#include "bench/support/BenchSupport.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/CommandBuffer.h"
#include "platform/render/Graphics.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Shader.h"
#include "platform/render/SortingGroup.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Canvas.h"
#include "support/EngineFixture.h"

namespace {
using namespace Engine;

constexpr int kWindows = 30;

// Builds the windows and keeps a flat list of their components with the orders they were given, so
// the sorter and the plain loop can work on equal sets.
struct Stacks {
    TestSupport::TempDir dir;
    std::unique_ptr<World> world;
    Tarvik::WindowSorter* sorter = nullptr;
    std::vector<Tarvik::BaseWindow*> windows;
    // The same components and authored orders, for the plain loop.
    std::vector<std::pair<Canvas*, int>> canvases;
    std::vector<std::pair<Renderer*, int>> renderers;
    std::vector<std::pair<SortingGroup*, int>> groups;

    Stacks() {
        world = std::make_unique<World>(TestSupport::ManualOptions(dir.path()));
        Tarvik::RegisterWindowTypes();
        auto* root = GameObject::Create("UIRoot");
        root->AddComponent<RectTransform>();
        root->AddComponent<LayerManager>();
        sorter = root->AddComponent<Tarvik::WindowSorter>();
        for (int w = 0; w < kWindows; ++w) {
            auto* go = GameObject::Create("Window");
            // The window is put together while inactive and switched on once, after the background
            // and the enter animation have been turned off.
            go->SetActive(false);
            go->AddComponent<RectTransform>();
            go->AddComponent<Canvas>();
            // 100 entries: the root canvas, 39 inner canvases, 40 renderers, 20 sorting groups.
            for (int i = 0; i < 99; ++i) {
                auto* child = GameObject::Create("Part", go->transform());
                // The given orders stay within 0 to 49, well under the 200 between two windows in
                // the plain loop, so one window's parts cannot reach into the next window's range.
                if (i < 39) child->AddComponent<Canvas>()->SetSortingOrder(i % 50);
                else if (i < 79) child->AddComponent<SpriteRenderer>()->SetSortingOrder(i % 50);
                else child->AddComponent<SortingGroup>()->SetSortingOrder(i % 50);
            }
            auto* win = go->AddComponent<Tarvik::BaseWindow>();
            win->needBG = false;
            win->needEnterAnim = false;
            go->SetActive(true);
            sorter->SetWindowLayer(win);
            windows.push_back(win);
            // The orders are noted before any window is pushed, because sorting overwrites them.
            // Passing true also takes in inactive children.
            for (Canvas* c : go->GetComponentsInChildren<Canvas>(true)) canvases.emplace_back(c, c->sortingOrder());
            for (Renderer* r : go->GetComponentsInChildren<Renderer>(true)) renderers.emplace_back(r, r->sortingOrder());
            for (SortingGroup* g : go->GetComponentsInChildren<SortingGroup>(true)) groups.emplace_back(g, g->sortingOrder());
        }
        // Pushed in a second loop, so every window's given orders are on record before the first
        // sort.
        for (auto* w : windows) sorter->PushWindow(w);
    }
};

void BM_DepthPass30Windows(benchmark::State& state) {
    Stacks s;
    // A script switched one inner canvas off: re-sorts that change no cull state leave it off.
    Canvas* off = s.canvases[5].first;
    off->SetEnabled(false);
    for (auto _ : state) s.sorter->ReverseSortWindow();
    // By construction 30 * (40 + 40 + 20) = 3000.
    state.counters["entries"] = static_cast<double>(s.canvases.size() + s.renderers.size() + s.groups.size());
    // Stays 0 as long as the sorts leave the switched-off canvas alone.
    state.counters["toggled"] = off->enabled() ? 1 : 0;
}
BENCHMARK(BM_DepthPass30Windows)->Unit(benchmark::kMicrosecond);

// The least work that gives each component its final order: one base depth per window plus the
// recorded order, without collecting, comparing or checking anything.
void BM_PlainOrderLoop(benchmark::State& state) {
    Stacks s;
    // Components were appended window by window, so index / perWindow is the window's number. With
    // 40 canvases each, index 85 belongs to window 2.
    const size_t perWindow = s.canvases.size() / kWindows;
    for (auto _ : state) {
        for (size_t i = 0; i < s.canvases.size(); ++i) {
            // Window 0 gets 19800, window 2 gets 19400 and window 29 gets 14000, so earlier
            // windows lie on top.
            const int depth = 19800 - 200 * static_cast<int>(i / perWindow);
            s.canvases[i].first->SetOverrideSorting(true);
            s.canvases[i].first->SetSortingOrder(depth + s.canvases[i].second);
        }
        // The 40 here and the 20 below are the renderers and groups per window that Stacks
        // creates; they must change with it.
        for (size_t i = 0; i < s.renderers.size(); ++i)
            s.renderers[i].first->SetSortingOrder(19800 - 200 * static_cast<int>(i / 40) + s.renderers[i].second);
        for (size_t i = 0; i < s.groups.size(); ++i)
            s.groups[i].first->SetSortingOrder(19800 - 200 * static_cast<int>(i / 20) + s.groups[i].second);
        // Makes the compiler treat the stored orders as read, so the writes can't be dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainOrderLoop)->Unit(benchmark::kMicrosecond);

struct Capture {
    TestSupport::TempDir dir;
    std::unique_ptr<World> world;
    WindowManager* wm = nullptr;
    Camera* cam = nullptr;
    // setenv gets 0 for its overwrite argument, so a HUB_RESOURCES already in the environment
    // wins. The world comes before the painting, which needs its graphics device.
    Capture() {
        ::setenv("HUB_RESOURCES", TestSupport::ResourcesDir().c_str(), 0);  // the build's shaders
        world = std::make_unique<World>(TestSupport::ManualOptions(dir.path()));
        Tarvik::RegisterWindowTypes();
        BenchSupport::PaintStructuredScreen();
        auto* camGo = GameObject::Create("Camera");
        cam = camGo->AddComponent<Camera>();
        auto* root = GameObject::Create("UIRoot");
        // Inactive while the camera and both shaders are assigned, so the manager is not started
        // without them.
        root->SetActive(false);
        root->AddComponent<LayerManager>();
        wm = root->AddComponent<WindowManager>();
        wm->windowCamera = Ref<Camera>(cam);
        wm->m_BlurShader = Ref<Shader>(Shader::Find("Hidden/WindowBlur"));
        wm->m_CopyShader = Ref<Shader>(Shader::Find("Hidden/BlitCopy"));
        root->SetActive(true);
    }
};

void BM_BackdropCaptureManager(benchmark::State& state) {
    Capture c;
    c.wm->AddCopyScreenCommandBuffer();
    auto buffer = c.cam->GetCommandBuffers(CameraEvent::AfterEverything).at(0);
    // The buffer was picked up first and is now detached from the camera; the loop executes it
    // directly, with no camera rendering in the time.
    c.cam->RemoveAllCommandBuffers();
    for (auto _ : state) {
        // Repeated each time, since the passes leave another target bound.
        GraphicsDevice::BindScreen();
        // What the camera hands its buffers: the screen as its target, at its size.
        CommandContext ctx;
        ctx.cameraWidth = 1920;
        ctx.cameraHeight = 1080;
        buffer->Execute(ctx);
        // GL calls only queue work. Waiting here puts the GPU's part into the measured time, as
        // glFinish does in the version by hand.
        Graphics::Finish();
    }
    state.counters["commands"] = buffer->sizeInCommands();
}
BENCHMARK(BM_BackdropCaptureManager)->Unit(benchmark::kMillisecond);

// The body is appended to a header declaring _MainTex, offsets, v_uv and fragColor, so it uses
// those names without declaring them. The vertex shader maps clip positions -1..1 to texture
// coordinates 0..1.
GLuint Program(const char* fragmentBody) {
    const char* vs = "#version 300 es\nlayout(location=0) in vec2 p; out vec2 v_uv;\n"
                     "void main(){ v_uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n";
    std::string fs = std::string("#version 300 es\nprecision highp float; uniform sampler2D _MainTex; uniform vec4 offsets;\n"
                                 "in vec2 v_uv; out vec4 fragColor;\n") + fragmentBody;
    return BenchSupport::LinkProgram(vs, fs.c_str());
}

struct Target {
    GLuint tex = 0, fbo = 0;
    int w = 0, h = 0;
    // Leaves the new framebuffer bound, so callers bind their own target before drawing.
    void Make(int width, int height) {
        w = width, h = height;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has a single level, and GL's default minifying filter expects mipmaps;
        // without this it would be incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Blur taps beyond the border repeat the edge texel; with the default wrap they would
        // bring in colour from the opposite side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    }
    // There is no destructor, so this must be called while the GL context still exists.
    void Free() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
    }
};

// The same passes by hand: screen copy, half-size copy, four blur passes, the final copy.
void BM_BackdropCaptureByHand(benchmark::State& state) {
    Capture c;
    const int w = 1920, h = 1080;
    const GLuint copy = Program("void main(){ fragColor = texture(_MainTex, v_uv); }\n");
    // A seven-tap blur along offsets. The weights add up to one, (20 + 2 * (15 + 6 + 1)) / 64, so
    // brightness does not change.
    const GLuint blur = Program(
        "void main(){ vec2 d = offsets.xy; vec4 c = texture(_MainTex, v_uv) * (20.0 / 64.0);\n"
        " c += (texture(_MainTex, v_uv + d) + texture(_MainTex, v_uv - d)) * (15.0 / 64.0);\n"
        " c += (texture(_MainTex, v_uv + 2.0 * d) + texture(_MainTex, v_uv - 2.0 * d)) * (6.0 / 64.0);\n"
        " c += (texture(_MainTex, v_uv + 3.0 * d) + texture(_MainTex, v_uv - 3.0 * d)) * (1.0 / 64.0);\n"
        " fragColor = c; }\n");
    Target screenCopy, t1, t2, out;
    // Only the screen copy is full size; all later passes work at 960x540.
    screenCopy.Make(w, h);
    t1.Make(w / 2, h / 2);
    t2.Make(w / 2, h / 2);
    out.Make(w / 2, h / 2);
    // One triangle reaching to 3 covers the whole clip square, so no second triangle or index
    // buffer is needed.
    const float tri[] = {-1, -1, 3, -1, -1, 3};
    GLuint vao, vbo;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(tri), tri, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Stride 8 is two floats of 4 bytes, one vertex position.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    // State left on by earlier drawing would blend, reject or cull the passes, so it is switched
    // off once for all of them.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    // src must not be dst's own texture: sampling a texture while drawing into it is undefined in
    // GL. That is why the blur swaps between t1 and t2.
    auto pass = [&](GLuint prog, GLuint src, const Target& dst, float ox, float oy) {
        glBindFramebuffer(GL_FRAMEBUFFER, dst.fbo);
        glViewport(0, 0, dst.w, dst.h);
        glUseProgram(prog);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, src);
        glUniform1i(glGetUniformLocation(prog, "_MainTex"), 0);
        // The copy shader does not use offsets, so its location is -1, which GL silently ignores.
        glUniform4f(glGetUniformLocation(prog, "offsets"), ox, oy, 0, 0);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    };
    for (auto _ : state) {
        GraphicsDevice::BindScreen();
        GLint screenFbo = 0;
        // The framebuffer standing for the screen is asked for, as BindScreen need not bind number
        // 0.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFbo);
        // The screen's colour into a texture: a framebuffer blit, as sampling the screen needs a copy.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(screenFbo));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screenCopy.fbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Each half-size pixel samples the corner shared by four source texels, so linear
        // filtering averages a 2x2 block.
        pass(copy, screenCopy.tex, t1, 0, 0);
        // 1 / 1920 is half a texel of the 960-wide source, so these taps lie 0.5, 1 and 1.5 texels
        // out. The second pair doubles that to 1, 2 and 3. Across and down are separate passes, 7
        // samples each, where a full square would take 49.
        pass(blur, t1.tex, t2, 1.f / w, 0);
        pass(blur, t2.tex, t1, 0, 1.f / h);
        pass(blur, t1.tex, t2, 2.f / w, 0);
        pass(blur, t2.tex, t1, 0, 2.f / h);
        pass(copy, t1.tex, out, 0, 0);
        glFinish();
    }
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glBindVertexArray(0);
    for (Target* t : {&screenCopy, &t1, &t2, &out}) t->Free();
    glDeleteProgram(copy);
    glDeleteProgram(blur);
}
BENCHMARK(BM_BackdropCaptureByHand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
