/*
 * Works out where a viewport sits over its content as a 0..1 position, and moves the content to
 * reach a wanted one. Reading and writing both start from Bounds, which measures the content in
 * the viewport's space. The setter turns the gap between the wanted and the measured position into
 * a shift of the content's anchored position. No scroll position is stored, so what is read
 * follows the transforms even when something else moved them.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>

namespace Engine {

RectTransform* ScrollRect::viewport() const {
    if (RectTransform* v = mViewport.get()) return v;
    RectTransform* c = content();
    return c ? dynamic_cast<RectTransform*>(c->parent()) : nullptr;
}

bool ScrollRect::Bounds(Rect& view, Rect& content) const {
    RectTransform* c = mContent.get();
    RectTransform* v = viewport();
    if (!c || !v) return false;
    view = v->rect();
    const Rect r = c->rect();
    // Inverted limits, so the first corner replaces them all. Each corner is converted because a
    // rotated content can have its extremes at any of them.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vector2 corner : {Vector2{r.xMin(), r.yMin()}, Vector2{r.xMin(), r.yMax()}, Vector2{r.xMax(), r.yMax()},
                           Vector2{r.xMax(), r.yMin()}}) {
        const Vector3 p = v->InverseTransformPoint(c->TransformPoint({corner.x, corner.y, 0}));
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    content = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

Vector2 ScrollRect::normalizedPosition() const {
    Rect view, content;
    if (!Bounds(view, content)) return {};
    // Viewport 0..100 over content -50..250: range 200, (0 + 50) / 200 = 0.25. The result is not
    // clamped, so content pulled past an edge reads below 0 or above 1.
    auto axis = [](float viewMin, float viewSize, float contentMin, float contentSize) {
        const float range = contentSize - viewSize;
        return range > 1e-4f ? (viewMin - contentMin) / range : 0.f;
    };
    return {axis(view.xMin(), view.width, content.xMin(), content.width),
            axis(view.yMin(), view.height, content.yMin(), content.height)};
}

void ScrollRect::SetNormalizedPosition(Vector2 value) {
    Rect view, content;
    if (!Bounds(view, content)) return;
    const Vector2 now = normalizedPosition();
    // Content moves the opposite way of the viewport over it; offsets are in the viewport's space, which is
    // the content's parent space when the viewport is its parent.
    const Vector2 shift{(value.x - now.x) * std::max(content.width - view.width, 0.f),
                        (value.y - now.y) * std::max(content.height - view.height, 0.f)};
    // An axis where the content fits has a zero range and so a zero shift; with no shift on either
    // axis there is no move and no event.
    if (shift.x == 0 && shift.y == 0) return;
    RectTransform* c = mContent.get();
    // Converting the origin as well as the shifted point and subtracting them cancels the
    // translation, leaving the shift as a plain direction in the parent's space.
    const Vector3 a = c->parent() ? c->parent()->InverseTransformPoint(viewport()->TransformPoint({0, 0, 0})) : Vector3{};
    const Vector3 b = c->parent() ? c->parent()->InverseTransformPoint(viewport()->TransformPoint({shift.x, shift.y, 0}))
                                  : Vector3{shift.x, shift.y, 0};
    c->SetAnchoredPosition(c->anchoredPosition() - Vector2{b.x - a.x, b.y - a.y});
    // Listeners get the position measured after the move, not the value asked for.
    onValueChanged.Invoke(normalizedPosition());
}

}  // namespace Engine
