// The scratch card's work for one 1000-unit stroke segment on a 400x240 mask (201 stamps in two instanced draws,
// the read-back and the check of four cells) against the read-back of the same mask alone (resolve included),
// interleaved.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "HUD/UI/ScratchImage.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/render/Graphics.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Shader.h"
#include "support/EngineFixture.h"

namespace {
using namespace Engine;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_ScratchSegmentVsReadBack(benchmark::State& state) {
    TestSupport::TempDir dir;
    auto world = std::make_unique<World>(TestSupport::ManualOptions(dir.path()));
    if (!GraphicsDevice::Available()) {
        state.SkipWithError("no GPU device");
        return;
    }
    if (!Shader::Find("Tarvik/ScratchStamp") || !Shader::Find("Tarvik/ScratchCover")) {
        state.SkipWithError("scratch shaders not found (resources not copied)");
        return;
    }
    auto* coverGo = GameObject::Create("Cover");
    auto* rect = coverGo->AddComponent<RectTransform>();
    rect->SetSizeDelta({1000, 600});
    auto* cover = coverGo->AddComponent<Image>();
    Material coverMat(Shader::Find("Tarvik/ScratchCover")), stamp(Shader::Find("Tarvik/ScratchStamp"));
    cover->SetMaterial(&coverMat);
    auto* card = GameObject::Create("Card")->AddComponent<ScratchImage>();
    card->maskImage = Ref<Image>(cover);
    card->paintMaterial = Ref<Material>(&stamp);
    // Four quarters of the unit square, which together cover the mask without overlap.
    card->checkAreas = {Engine::Rect(0, 0, 0.5f, 0.5f), Engine::Rect(0.5f, 0, 0.5f, 0.5f), Engine::Rect(0, 0.5f, 0.5f, 0.5f),
                        Engine::Rect(0.5f, 0.5f, 0.5f, 0.5f)};
    // Init runs once the image, material and areas are assigned, and the mask is fetched only
    // after it.
    card->Init();
    RenderTexture* mask = card->GetRt();
    Texture2D read("read", mask->width(), mask->height(), TextureFormat::R8);
    // Stands in for a drag: the end points and the dirty flag are written straight into the card
    // and LateUpdate is called by hand. The stroke crosses the full 1000-unit width of the cover
    // at half its height.
    auto segment = [&] {
        card->_beginPos = {0, 300};
        card->_endPos = {1000, 300};
        card->_isDirty = true;
        card->LateUpdate();
    };
    // ReadPixels reads the active render texture, so the mask is made active for the read and the
    // previous one is put back afterwards.
    auto readBack = [&] {
        Graphics::BindTarget(mask);  // drawn into since: resolved by the read
        RenderTexture* previous = RenderTexture::active();
        RenderTexture::SetActive(mask);
        read.ReadPixels(Engine::Rect(0, 0, static_cast<float>(mask->width()), static_cast<float>(mask->height())), 0, 0);
        RenderTexture::SetActive(previous);
    };
    // One untimed round of each keeps first-use costs out of the figures, and Finish lets the GPU
    // complete it before timing starts.
    segment();
    readBack();
    Graphics::Finish();

    double segmentSeconds = 0, readSeconds = 0;
    int draws = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // The mask was drawn into by the preceding segment, so this read has fresh content to
        // resolve every time.
        readBack();
        const auto t1 = Clock::now();
        // Cleared just before the segment, so draws counts that segment alone and ends up holding
        // the last iteration's value, not a sum.
        Graphics::ResetStats();
        segment();
        draws = Graphics::drawCalls();
        const auto t2 = Clock::now();
        readSeconds += Seconds(t0, t1);
        segmentSeconds += Seconds(t1, t2);
        // Only the segment is reported as the benchmark's time. This works together with
        // UseManualTime at the registration; the read-back appears in the counters.
        state.SetIterationTime(Seconds(t1, t2));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["readback_ms"] = readSeconds / n * 1000;
    state.counters["segment_ms"] = segmentSeconds / n * 1000;
    // Shows how much the stamping and the cell check add to a read-back: 1.5 means half as much
    // again. It is 0 if no read time was measured.
    state.counters["ratio"] = readSeconds > 0 ? segmentSeconds / readSeconds : 0;
    state.counters["draws"] = draws;
    state.counters["mask_w"] = mask->width();
    state.counters["mask_h"] = mask->height();
    state.counters["samples"] = mask->samples();
}
BENCHMARK(BM_ScratchSegmentVsReadBack)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
