#pragma once
// Immediate-mode drawing from OnGUI: labels in screen coordinates from the top-left. The labels of the current
// frame are kept (tests and tools read them); each is drawn on the screen as it comes (GUILabelRenderer unless
// another drawer is set; null: none).
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/TextAnchor.h"

namespace Engine {

struct GUIStyleState {
    Color textColor{0, 0, 0, 1};
};

struct GUIStyle {
    int fontSize = 0;  // 0: the default size
    TextAnchor alignment = TextAnchor::UpperLeft;
    GUIStyleState normal;
};

struct GUILabel {
    Rect position;
    std::string text;
    GUIStyle style;
};

class GUI {
public:
    static void Label(Rect position, const std::string& text, const GUIStyle& style);
    // The labels drawn in the current frame.
    static const std::vector<GUILabel>& labels();
    using LabelDrawer = std::function<void(const GUILabel&)>;
    static void SetLabelDrawer(LabelDrawer drawer);
};

}  // namespace Engine
