#pragma once
// Accumulates a camera's frames in a screen-sized texture that is never cleared (trails), shown in a raw image;
// cleared once on every enable.
#include <memory>

#include "platform/core/Component.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/RawImage.h"

class HistoryFrameRender : public Engine::MonoBehaviour {
public:
    ~HistoryFrameRender() override;
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    Engine::Ref<Engine::Camera> mainCamera;
    Engine::Ref<Engine::RawImage> rawImage;
    Engine::RenderTexture* historyAccumulator() const { return _historyAccumulator.get(); }

private:
    std::unique_ptr<Engine::RenderTexture> _historyAccumulator;
};
