/*
 * Picks the tint for a selection state, from the caller's colours or its own, and fades the target
 * graphic to it. Inactive objects are skipped, and a missing target is ignored.
 */
#include "HUD/Common/UI/ColorTintGraphicHelper.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"

using namespace Engine;

void ColorTintGraphicHelper::DoStateTransition(const ColorBlock& sourceColors, ColorTintGraphicSelectionState state,
                                               bool instant) {
    const ColorBlock& block = useSourceColors ? sourceColors : m_Colors;
    if (!gameObject()->activeInHierarchy()) return;
    // Opaque black remains if the state matches no case.
    Color c{0, 0, 0, 1};
    switch (state) {
        case ColorTintGraphicSelectionState::Normal: c = block.normalColor; break;
        case ColorTintGraphicSelectionState::Highlighted: c = block.highlightedColor; break;
        case ColorTintGraphicSelectionState::Pressed: c = block.pressedColor; break;
        case ColorTintGraphicSelectionState::Selected: c = block.selectedColor; break;
        case ColorTintGraphicSelectionState::Disabled: c = block.disabledColor; break;
    }
    // The multiplier scales the chosen colour before the fade: 0.5 in a channel with a multiplier
    // of 2 gives 1.
    StartColorTween(c * block.colorMultiplier, instant);
}

void ColorTintGraphicHelper::StartColorTween(Color targetColor, bool instant) {
    if (Graphic* g = targetGraphic.get()) g->CrossFadeColor(targetColor, instant ? 0 : m_Colors.fadeDuration, true, true);
}
