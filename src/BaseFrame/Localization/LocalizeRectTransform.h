#pragma once
#include "BaseFrame/Localization/LocalizeObject.h"
#include "platform/core/Transform.h"

namespace Tarvik {

// Anchors and pivot at the reading side's edge (right for right to left), at anchored x 0.
class LocalizeRectTransform : public LocalizeObject {
public:
    using LocalizeObject::Refresh;
    void Awake() override;
    void Refresh(const Language& curLan) override;

private:
    Engine::Ref<Engine::RectTransform> _rectTransform;
};

}  // namespace Tarvik
