#pragma once
// A layout group that keeps its authored (right-to-left) order for right-to-left languages and reverses
// it otherwise; a grid starts from the reading corner.
#include "BaseFrame/Localization/LocalizeObject.h"
#include "platform/ui/LayoutGroup.h"

namespace Tarvik {

class LocalizeLayout : public LocalizeObject {
public:
    using LocalizeObject::Refresh;
    void Awake() override;
    void Refresh(const Language& curLan) override;

    bool ReverseReverse = false;
    bool ControlAlignment = false;
    bool ReverseAlignment = false;

private:
    Engine::Ref<Engine::HorizontalOrVerticalLayoutGroup> _layoutGroup;
    Engine::Ref<Engine::GridLayoutGroup> _gridLayoutGroup;
};

}  // namespace Tarvik
