#pragma once
// Layout interfaces: what a component asks of the layout (sizes per axis, -1 = no opinion) and what arranges
// rects (layout groups, size fitters).
namespace Engine {

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    // Called children first before the sizes of an axis are read.
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float minWidth() const { return 0; }
    virtual float preferredWidth() const { return 0; }
    virtual float flexibleWidth() const { return -1; }
    virtual float minHeight() const { return 0; }
    virtual float preferredHeight() const { return 0; }
    virtual float flexibleHeight() const { return -1; }
    // Among the elements of one object, the highest priority with a value ≥ 0 wins.
    virtual int layoutPriority() const { return 0; }
};

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    // Called parents first, widths before heights.
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
    // True when what the controller arranged has changed under it since (children, its own size).
    virtual bool NeedsLayout() { return false; }
};

// Kept up to date before the canvas draws: the mesh follows the rect (and, for text, the glyph atlas).
class ICanvasElement {
public:
    virtual ~ICanvasElement() = default;
    virtual void PrepareForDraw() = 0;
};

}  // namespace Engine
