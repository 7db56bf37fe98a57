#pragma once
// A scroll view that can show its first item at the reading start of the language.
#include "BaseFrame/Localization/LocalizeObject.h"
#include "platform/ui/ScrollRect.h"

namespace Tarvik {

class LocalizeScrollRect : public LocalizeObject {
public:
    void Awake() override { _scrollRect = Engine::Ref<Engine::ScrollRect>(GetComponent<Engine::ScrollRect>()); }
    // Content pivot (0,0), anchored at (-content width, 0) for right to left, (-viewport width, 0) otherwise.
    void ScrollToFirst();

private:
    Engine::Ref<Engine::ScrollRect> _scrollRect;
};

}  // namespace Tarvik
