/*
 * Holds the target graphics and a colour for each toggle state, applied by OnToggleValueChanged.
 */
#pragma once
// Colours graphics with the toggle on its object.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {
class Graphic;
}

class ToggleColors : public Engine::MonoBehaviour {
public:
    std::vector<Engine::Ref<Engine::Graphic>> targets;
    // Both start white, so the states look alike until one is changed.
    Engine::Color selectedColor{1, 1, 1, 1}, unselectedColor{1, 1, 1, 1};

    void OnToggleValueChanged(bool selected);
    void Awake() override;
    void OnDestroy() override;

private:
    // Id of the toggle listener; -1 means none.
    int mListener = -1;
};
