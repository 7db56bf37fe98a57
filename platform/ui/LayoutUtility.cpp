/*
 * Answers size queries for layout and writes the resulting rects. Queries look through an object's
 * enabled layout elements and let priority decide between them. The placing helpers turn an inset
 * from the parent's left or top edge into anchors, size and anchored position.
 */
#include "platform/ui/LayoutUtility.h"

#include <algorithm>
#include <climits>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/ILayoutElement.h"

namespace Engine {

namespace {

// Picks the value of the highest priority, and the largest among equals. With 80 at priority 0 and
// 50 at priority 1 the result is 50; at equal priority it is 80.
float Get(RectTransform* rect, float (ILayoutElement::*prop)() const, float fallback) {
    if (!rect) return fallback;
    float best = fallback;
    int bestPriority = INT_MIN;
    for (Component* c : rect->gameObject()->GetComponents<Component>()) {
        auto* e = dynamic_cast<ILayoutElement*>(c);
        if (!e) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
        const float v = (e->*prop)();
        // An unset value is skipped before its priority counts, so it cannot hide a lower
        // element's real one.
        if (v < 0) continue;
        const int p = e->layoutPriority();
        if (p > bestPriority) {
            bestPriority = p;
            best = v;
        } else if (p == bestPriority && v > best) {
            best = v;
        }
    }
    return best;
}

}  // namespace

float LayoutUtility::GetMinSize(RectTransform* rect, int axis) {
    return Get(rect, axis == 0 ? &ILayoutElement::minWidth : &ILayoutElement::minHeight, 0);
}

float LayoutUtility::GetPreferredSize(RectTransform* rect, int axis) {
    const float pref = Get(rect, axis == 0 ? &ILayoutElement::preferredWidth : &ILayoutElement::preferredHeight, 0);
    // A preferred size of 20 with a minimum of 50 yields 50.
    return std::max(GetMinSize(rect, axis), pref);
}

float LayoutUtility::GetFlexibleSize(RectTransform* rect, int axis) {
    return Get(rect, axis == 0 ? &ILayoutElement::flexibleWidth : &ILayoutElement::flexibleHeight, 0);
}

// Collapses the anchors on this axis to one edge, so sizeDelta becomes the actual size. The other
// axis is left as it was.
void LayoutUtility::SetInsetAndSize(RectTransform* rect, int axis, float inset, float size) {
    Vector2 aMin = rect->anchorMin(), aMax = rect->anchorMax(), sd = rect->sizeDelta(), pos = rect->anchoredPosition();
    const Vector2 pivot = rect->pivot();
    if (axis == 0) {
        aMin.x = aMax.x = 0;
        sd.x = size;
        // The position refers to the pivot: inset 10, size 100 and pivot 0.5 give 60.
        pos.x = inset + size * pivot.x;
    } else {
        aMin.y = aMax.y = 1;
        sd.y = size;
        // Y grows upward from the top anchor, so the same numbers give -60.
        pos.y = -(inset + size * (1 - pivot.y));
    }
    rect->SetAnchorMin(aMin);
    rect->SetAnchorMax(aMax);
    rect->SetSizeDelta(sd);
    rect->SetAnchoredPosition(pos);
}

void LayoutUtility::SetInset(RectTransform* rect, int axis, float inset) {
    // Reads the real size before the anchors change, so a stretched child keeps its extent.
    SetInsetAndSize(rect, axis, inset, axis == 0 ? rect->rect().width : rect->rect().height);
}

// Anchors stay, so the stretched part is subtracted: parent 400, anchors 0.25 to 0.75 and size 150
// give 150 - 200 = -50. Without a RectTransform parent, the size is used directly.
void LayoutUtility::SetSizeWithCurrentAnchors(RectTransform* rect, int axis, float size) {
    Vector2 sd = rect->sizeDelta();
    const float stretch = axis == 0 ? rect->anchorMax().x - rect->anchorMin().x : rect->anchorMax().y - rect->anchorMin().y;
    float parent = 0;
    if (auto* p = dynamic_cast<RectTransform*>(rect->parent())) parent = axis == 0 ? p->rect().width : p->rect().height;
    if (axis == 0)
        sd.x = size - parent * stretch;
    else
        sd.y = size - parent * stretch;
    rect->SetSizeDelta(sd);
}

}  // namespace Engine
