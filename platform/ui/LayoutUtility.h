#pragma once
// Sizes of a rect's object for layout, from its enabled layout elements (axis 0 width, 1 height).
namespace Engine {

class RectTransform;

class LayoutUtility {
public:
    static float GetMinSize(RectTransform* rect, int axis);
    // Never below the minimum.
    static float GetPreferredSize(RectTransform* rect, int axis);
    static float GetFlexibleSize(RectTransform* rect, int axis);
    static float GetMinWidth(RectTransform* r) { return GetMinSize(r, 0); }
    static float GetPreferredWidth(RectTransform* r) { return GetPreferredSize(r, 0); }
    static float GetMinHeight(RectTransform* r) { return GetMinSize(r, 1); }
    static float GetPreferredHeight(RectTransform* r) { return GetPreferredSize(r, 1); }
    // Rect helpers of the layout: place a child from its parent's left (axis 0) or top (axis 1) edge.
    static void SetInsetAndSize(RectTransform* rect, int axis, float inset, float size);
    static void SetInset(RectTransform* rect, int axis, float inset);
    // Sets the size on an axis whatever the anchors.
    static void SetSizeWithCurrentAnchors(RectTransform* rect, int axis, float size);
};

}  // namespace Engine
