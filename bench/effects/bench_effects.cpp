// The refraction panes' "Blur Screen" chain on a 1920x1080 capture against one full-screen copy of the same texture
// through the copy material, interleaved, each finished on the GPU; a 1280x720 frame of 1,000 cube casters with the
// Shadow buffer against the same frame without it, interleaved.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "HUD/Common/Render/CmdBufferBlurRefraction.h"
#include "HUD/Common/Render/EffectMaterials.h"
#include "HUD/Common/Render/RenderCommandBuffer.h"
#include "HUD/Common/Render/RenderCommandBufferMgr.h"
#include "bench/support/BenchSupport.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/render/Graphics.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Shader.h"
#include "support/EngineFixture.h"

namespace {
using namespace Engine;
using BenchSupport::Clock;
using BenchSupport::Seconds;

// Both benchmarks time two variants back to back within one iteration, so slow changes in machine
// load or GPU clock reach both sides alike. Graphics::Finish ends each timed stretch, which makes
// the clock cover GPU work and not just its submission. PairTimes collects the two sums for the
// report, while the manual iteration time is that of the second variant: the blur chain, or the
// frame with shadows. Set-up and a warm-up run come before the loop in both.
void BM_BlurScreenChainVsCopy(benchmark::State& state) {
    TestSupport::TempDir dir;
    auto world = std::make_unique<World>(TestSupport::ManualOptions(dir.path()));
    Screen::SetResolution(1920, 1080);
    // The device is checked after the world exists and before the first texture or material is
    // created; without one the benchmark is skipped instead of failing.
    if (!GraphicsDevice::Available()) {
        state.SkipWithError("no GPU device");
        return;
    }
    // The capture: a 1920x1080 pattern.
    Texture2D pattern("capture", 1920, 1080, TextureFormat::RGBA32);
    // Red ramps over 64 pixels and green over 32, then both start again: x = 63 gives red 1 and x
    // = 64 gives 0. The blur therefore has edges to work on across the whole image.
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) pattern.SetPixel(x, y, Color((x % 64) / 63.f, (y % 32) / 31.f, 0.5f, 1));
    pattern.Apply();
    RenderTexture capture(1920, 1080, 0), copyTarget(1920, 1080, 0);
    Graphics::Blit(&pattern, &capture);
    Material copy(Shader::Find("Tarvik/Copy"));

    // The chain as a pane records it.
    auto* camGo = GameObject::Create("Camera");
    auto* cam = camGo->AddComponent<Camera>();
    cam->SetTargetTexture(&capture);
    auto* paneGo = GameObject::Create("Pane");
    // The pane stays inactive until its camera and blur shader are set, because its activation
    // further down is what records the chain.
    paneGo->SetActive(false);
    auto* pane = paneGo->AddComponent<CmdBufferBlurRefraction>();
    pane->m_MainCam = Ref<Camera>(cam);
    pane->m_BlurShader = Ref<Shader>(Shader::Find("Tarvik/Blur"));
    paneGo->SetActive(true);
    // The lookup depends on the activated pane having registered its buffer; at() throws if the
    // entry is absent.
    auto chain = CmdBufferBlurRefraction::s_dicCmdBuffers.at(CmdBufferBlurRefraction::kScreenBuffer);
    // Runs the recorded buffer directly with a hand-filled context, so no camera render is
    // included in the time. The target and size must match the 1920x1080 capture.
    auto runChain = [&] {
        CommandContext ctx;
        ctx.cameraTarget = &capture;
        ctx.cameraWidth = 1920;
        ctx.cameraHeight = 1080;
        chain->Execute(ctx);
        Graphics::Finish();
    };
    runChain();  // the pool holds the temporaries from here on
    // The copy gets a warm-up run as well, so neither side pays first-use costs inside the loop.
    Graphics::Blit(&capture, &copyTarget, &copy);
    Graphics::Finish();
    // Taken after the warm-up, so new_textures counts what the measured runs add to the pool; 0
    // means the temporaries were reused.
    const int pool = RenderTexture::TemporaryPoolSize();

    BenchSupport::PairTimes times;  // copy, chain
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Graphics::Blit(&capture, &copyTarget, &copy);
        Graphics::Finish();
        // t1 ends the copy and starts the chain, so no time falls between the two measurements.
        const auto t1 = Clock::now();
        runChain();
        const auto t2 = Clock::now();
        times.first += Seconds(t0, t1);
        times.second += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    times.Report(state, "copy_ms", "chain_ms");
    state.counters["new_textures"] = RenderTexture::TemporaryPoolSize() - pool;
    // The pane is switched off while its camera, capture texture and world are still alive.
    paneGo->SetActive(false);
}
BENCHMARK(BM_BlurScreenChainVsCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

// A unit cube of two submeshes (caps, sides).
std::unique_ptr<Mesh> Cube() {
    auto m = std::make_unique<Mesh>();
    std::vector<Vector3> v;
    std::vector<int> caps, sides;
    // Each row holds the face normal and the two directions spanning the face. The cross product
    // of the second and third vector gives the first in each row, so the winding is the same on
    // all six faces.
    const Vector3 faces[6][3] = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                 {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                 {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
    for (int f = 0; f < 6; ++f) {
        // Faces do not share corners: four vertices each make 24 in total, and face 2 starts at
        // index 8.
        const int base = static_cast<int>(v.size());
        for (int k = 0; k < 4; ++k) {
            // Corners run (-,-), (+,-), (+,+), (-,+). For the first face, k = 2 gives (0.5, 0.5,
            // -0.5).
            const float su = (k == 1 || k == 2) ? 0.5f : -0.5f, sv = k >= 2 ? 0.5f : -0.5f;
            v.push_back(faces[f][0] * 0.5f + faces[f][1] * su + faces[f][2] * sv);
        }
        // The first two rows are top and bottom, so caps receives 12 indices and sides 24.
        auto& t = f < 2 ? caps : sides;
        t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    m->SetVertices(v);
    // The submesh count is set before the triangles, because the calls below address submeshes 0
    // and 1.
    m->SetSubMeshCount(2);
    m->SetTriangles(caps, 0);
    m->SetTriangles(sides, 1);
    return m;
}

void BM_ShadowCastersFrame(benchmark::State& state) {
    TestSupport::TempDir dir;
    auto world = std::make_unique<World>(TestSupport::ManualOptions(dir.path()));
    Screen::SetResolution(1280, 720);
    if (!GraphicsDevice::Available()) {
        state.SkipWithError("no GPU device");
        return;
    }
    Material shadowAsset(Shader::Find("Tarvik/PlanarShadow"));
    // Whatever name is asked for, the source returns the address of a local material. It has to be
    // removed before this function returns.
    Tarvik::EffectMaterials::SetSource([&](const std::string&) { return &shadowAsset; });
    Material lit(Shader::Find("Tarvik/Lit"));
    auto mesh = Cube();
    auto* camGo = GameObject::Create("Camera");
    // The camera stands 30 up and 30 back from the origin, and the 45 degree tilt fits those equal
    // offsets.
    camGo->transform()->SetPosition({0, 30, -30});
    camGo->transform()->SetRotation(Quaternion::Euler(45, 0, 0));
    auto* cam = camGo->AddComponent<Camera>();
    auto* mgr = GameObject::Create("Shadows")->AddComponent<Tarvik::RenderCommandBufferMgr>();
    mgr->SetTargetCamera(cam);
    for (int i = 0; i < 1000; ++i) {
        auto* go = GameObject::Create("Caster");
        // A grid of 40 columns and 25 rows, one unit apart: i = 0 lands at (-20, 0.5, -12) and i =
        // 999 at (19, 0.5, 12). With the 0.6 scale, neighbours stay 0.4 apart.
        go->transform()->SetPosition({static_cast<float>(i % 40 - 20), 0.5f, static_cast<float>(i / 40 - 12)});
        go->transform()->SetLocalScale({0.6f, 0.6f, 0.6f});
        go->AddComponent<MeshFilter>()->SetSharedMesh(mesh.get());
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(&lit);
        go->AddComponent<Tarvik::RenderShadowCommandBuffer>();
    }
    Tarvik::RenderShadowCommandBuffer::SetShadowProperties(0.4f, 0.3f, 0.5f, 0.01f, 1, 1);
    // Two untimed frames and a Finish let first-frame work complete before anything is measured.
    world->RunFrames(2, 1.0 / 60);
    Graphics::Finish();
    auto buffer = mgr->GetBuffer(Tarvik::RenderCommandBufferMgr::EBufferType::Shadow);
    BenchSupport::PairTimes times;  // without, with
    for (auto _ : state) {
        // Removal happens before t0 and is not timed. Each pass ends with the buffer attached
        // again, which is the state this line expects.
        cam->RemoveCommandBuffer(CameraEvent::AfterForwardOpaque, buffer);
        auto t0 = Clock::now();
        world->RunFrames(1, 1.0 / 60);
        Graphics::Finish();
        auto t1 = Clock::now();
        // Attaching comes after t1, so its small cost counts towards the frame with shadows.
        cam->AddCommandBuffer(CameraEvent::AfterForwardOpaque, buffer);
        world->RunFrames(1, 1.0 / 60);
        Graphics::Finish();
        auto t2 = Clock::now();
        times.first += Seconds(t0, t1);
        times.second += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    times.Report(state, "without_ms", "with_ms");
    state.counters["commands"] = buffer->sizeInCommands();
    // Drops the lambda that refers to shadowAsset before that local is destroyed.
    Tarvik::EffectMaterials::SetSource(nullptr);
}
BENCHMARK(BM_ShadowCastersFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
