#pragma once
// Draws immediate-mode labels on the screen with the text engine: the label's rect from the top-left of the
// screen, its style's size, colour and alignment, no wrapping, clipped to the rect.
#include "platform/ui/GUI.h"

namespace Engine {

class GUILabelRenderer {
public:
    static constexpr int kDefaultFontSize = 14;
    // Draws one label now into the screen (nothing without a device).
    static void Draw(const GUILabel& label);
};

}  // namespace Engine
