#pragma once
// A second colour-tint transition: the button that owns it passes on its state changes, and this tints
// another graphic with the button's colours (or its own).
#include <cstdint>

#include "platform/ui/Selectable.h"

namespace Engine {
class Graphic;
}

enum class ColorTintGraphicSelectionState : int32_t { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

class ColorTintGraphicHelper : public Engine::MonoBehaviour {
public:
    bool useSourceColors = true;
    Engine::Ref<Engine::Graphic> targetGraphic;
    Engine::ColorBlock m_Colors = Engine::ColorBlock::defaultColorBlock();

    // Tints the target with the state's colour of `sourceColors` (or m_Colors), faded over m_Colors' fade
    // duration; nothing while the object is inactive.
    void DoStateTransition(const Engine::ColorBlock& sourceColors, ColorTintGraphicSelectionState state, bool instant);
    void StartColorTween(Engine::Color targetColor, bool instant);
};
