#pragma once
// Scrolls a sideways scroll view to the toggle of a tab strip that was switched on.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"

namespace Engine {
class ScrollRect;
class Toggle;
class Tween;
}  // namespace Engine

class AutoScrollToggle : public Engine::MonoBehaviour {
public:
    Engine::Ref<Engine::ScrollRect> scrollRect;  // null: the one on this object
    std::vector<Engine::Ref<Engine::Toggle>> toggles;
    float moveSpeed = 0.3f;
    std::vector<float> togglesPositionDic;  // horizontal position of each toggle, 0..1
    int32_t currentIndex = 0;

    // What a toggle's own change does: on, scroll to it; off, nothing.
    void OnToggleValueChanged(Engine::Toggle* currentToggle, bool isOn);

    void Start() override;
    void OnDestroy() override;

private:
    void Move();
    std::shared_ptr<Engine::Tween> mMove;
    std::vector<std::pair<Engine::Ref<Engine::Toggle>, int>> mListeners;
};
