#pragma once
// Records which package and key an instantiated object came from.
#include <memory>
#include <string>

#include "platform/core/Component.h"

namespace Tarvik {

class DownloadableContent;

class AssetRefTracer : public Engine::MonoBehaviour {
public:
    std::string assetKey;
    std::shared_ptr<DownloadableContent> DLC;

    bool IsValid() const { return DLC != nullptr && !assetKey.empty(); }

protected:
    void Start() override;
    void OnDestroy() override;
};

void RegisterAssetRefTracerType();

}  // namespace Tarvik
