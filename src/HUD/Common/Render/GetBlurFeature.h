#pragma once
// Script handle on the main camera's grab feature: requests one blur of the frame and hands out the result.
#include <memory>

#include "CustomGrabPassFeature.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

class GetBlurFeature : public Engine::MonoBehaviour {
public:
    // Finds the feature, requests a blur and ends one frame later (at once, requesting nothing, without one).
    Engine::Routine GetFeature();
    Engine::RenderTexture* GetRT() const;
    void DestroyRT();

    std::shared_ptr<CustomGrabPassFeature> _grabFeature;
};
