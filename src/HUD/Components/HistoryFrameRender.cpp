/*
 * Lets a camera draw over its own earlier frames in an owned texture. Awake creates the texture
 * and attaches it to the camera and the image, each enable wipes it with one extra render, and
 * OnDestroy detaches it before freeing it.
 */
#include "HUD/Components/HistoryFrameRender.h"

#include "platform/core/Application.h"

using namespace Engine;

HistoryFrameRender::~HistoryFrameRender() = default;

void HistoryFrameRender::Awake() {
    // The size is read once here, so the texture keeps it when the screen size changes later.
    _historyAccumulator = std::make_unique<RenderTexture>(Screen::width(), Screen::height(), 24);
    if (rawImage) rawImage->SetTexture(_historyAccumulator.get());
    if (mainCamera) {
        mainCamera->SetTargetTexture(_historyAccumulator.get());
        mainCamera->SetClearFlags(CameraClearFlags::Nothing);
    }
}

void HistoryFrameRender::OnEnable() {
    if (!mainCamera || !_historyAccumulator) return;
    const Color background = mainCamera->backgroundColor();
    // One manual render with a transparent solid clear empties the texture. The background colour
    // is then put back and clearing is switched off again, or each later frame would erase the
    // trail.
    mainCamera->SetClearFlags(CameraClearFlags::SolidColor);
    mainCamera->SetBackgroundColor(Color::clear());
    mainCamera->Render();
    mainCamera->SetBackgroundColor(background);
    mainCamera->SetClearFlags(CameraClearFlags::Nothing);
}

void HistoryFrameRender::OnDestroy() {
    // The camera and the image were given a plain pointer, so both are detached before the reset.
    // The comparison leaves alone a texture that other code has assigned since.
    if (mainCamera && mainCamera->targetTexture() == _historyAccumulator.get()) mainCamera->SetTargetTexture(nullptr);
    if (rawImage && rawImage->texture() == _historyAccumulator.get()) rawImage->SetTexture(nullptr);
    _historyAccumulator.reset();
}
