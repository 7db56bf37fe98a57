/*
 * Finds the main camera's grab feature, raises its blur flag and waits a frame for the renderer to
 * act on it. GetRT is meant to be read after GetFeature ends, and DestroyRT called when the
 * picture is no longer needed.
 */
#include "GetBlurFeature.h"

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"

using namespace Engine;

Routine GetBlurFeature::GetFeature() {
    Camera* cam = Camera::main();
    auto* cr = cam ? cam->GetComponent<CameraRenderer>() : nullptr;
    if (!cr || !cr->renderer) co_return;
    // The search is skipped once a feature is held; if several match, the last one in the list is
    // kept.
    if (!_grabFeature)
        for (const auto& f : cr->renderer->rendererFeatures)
            if (auto g = std::dynamic_pointer_cast<CustomGrabPassFeature>(f); g && g->name == "CustomGrabPassFeature")
                _grabFeature = g;
    if (!_grabFeature) co_return;
    _grabFeature->settings.useBlur = true;
    co_await NextFrame{};
}

RenderTexture* GetBlurFeature::GetRT() const {
    if (!_grabFeature || !_grabFeature->settings.blurRT) return nullptr;
    return _grabFeature->settings.blurRT->rt();
}

void GetBlurFeature::DestroyRT() {
    if (_grabFeature) _grabFeature->DestroyRT();
}
