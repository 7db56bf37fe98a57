/*
 * Remembers for each registered clippable the last rect and validity it was told, so that a
 * clipping pass calls back just those for which something changed. The mask lookup is separate: it
 * walks up the parents and does not use the list.
 */
#include "platform/ui/RectMask2D.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"

namespace Engine {

RectMask2D::~RectMask2D() = default;

void RectMask2D::AddClippable(IClippable* clippable) {
    // A repeated add keeps the existing entry and what it was told; removing and adding again
    // starts afresh.
    if (!clippable || HasClippable(clippable)) return;
    Entry e;
    e.clippable = clippable;
    mClippables.push_back(e);
}

void RectMask2D::RemoveClippable(IClippable* clippable) {
    std::erase_if(mClippables, [&](const Entry& e) { return e.clippable == clippable; });
}

bool RectMask2D::HasClippable(const IClippable* clippable) const {
    return std::any_of(mClippables.begin(), mClippables.end(), [&](const Entry& e) { return e.clippable == clippable; });
}

void RectMask2D::PerformClipping(Rect clipRect, bool validRect) {
    // A clippable may remove itself (or others) while told: walk a copy of the list.
    std::vector<IClippable*> tell;
    for (Entry& e : mClippables) {
        if (e.told && e.rect == clipRect && e.valid == validRect) continue;
        // Recorded before any callback runs, so a nested pass with the same arguments finds
        // nothing new to tell.
        e.told = true;
        e.rect = clipRect;
        e.valid = validRect;
        tell.push_back(e.clippable);
    }
    for (IClippable* c : tell)
        if (HasClippable(c)) c->SetClipRect(clipRect, validRect);
}

RectMask2D* MaskUtilities::GetRectMaskForClippable(Transform* t) {
    if (!t) return nullptr;
    for (Transform* p = t->parent(); p; p = p->parent()) {
        if (auto* m = p->GetComponent<RectMask2D>(); m && m->isActiveAndEnabled()) return m;
        // Tested after the mask, so a mask on the root canvas's own object still counts; nested
        // canvases do not stop the walk.
        if (auto* c = p->GetComponent<Canvas>(); c && c->isActiveAndEnabled() && c->isRootCanvas()) return nullptr;
    }
    return nullptr;
}

}  // namespace Engine
