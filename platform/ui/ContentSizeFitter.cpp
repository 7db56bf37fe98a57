/*
 * Fits a rect to its layout size and detects later changes to it. Enabling tracks the fitter with
 * LayoutRebuilder and marks the rect; Fit then sets one axis and records the outcome in mFitted,
 * which NeedsLayout compares with the live rect.
 */
#include "platform/ui/ContentSizeFitter.h"

#include "platform/core/Transform.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/LayoutUtility.h"

namespace Engine {

ContentSizeFitter::~ContentSizeFitter() { LayoutRebuilder::Untrack(this); }

void ContentSizeFitter::SetHorizontalFit(FitMode m) {
    mHorizontalFit = m;
    SetDirty();
}

void ContentSizeFitter::SetVerticalFit(FitMode m) {
    mVerticalFit = m;
    SetDirty();
}

void ContentSizeFitter::OnEnable() {
    LayoutRebuilder::Track(this);
    SetDirty();
}

void ContentSizeFitter::OnDisable() { LayoutRebuilder::Untrack(this); }

void ContentSizeFitter::SetDirty() {
    // Settings changed while inactive need no mark, since OnEnable makes one.
    if (!isActiveAndEnabled()) return;
    if (auto* rt = dynamic_cast<RectTransform*>(transform())) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

bool ContentSizeFitter::NeedsLayout() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return false;
    // Someone else changed the size it set.
    const Rect r = rt->rect();
    return (mHorizontalFit != FitMode::Unconstrained && r.width != mFitted.x) ||
           (mVerticalFit != FitMode::Unconstrained && r.height != mFitted.y);
}

void ContentSizeFitter::Fit(int axis) {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    const FitMode mode = axis == 0 ? mHorizontalFit : mVerticalFit;
    if (mode != FitMode::Unconstrained) {
        const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis) : LayoutUtility::GetPreferredSize(rt, axis);
        LayoutUtility::SetSizeWithCurrentAnchors(rt, axis, size);
    }
    // Recorded from the rect after sizing, not from the requested size, so a rounded result does
    // not look like an outside change in the exact comparison of NeedsLayout.
    const Rect r = rt->rect();
    (axis == 0 ? mFitted.x : mFitted.y) = axis == 0 ? r.width : r.height;
}

}  // namespace Engine
