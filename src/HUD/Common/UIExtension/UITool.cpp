/*
 * Measures, draws and classifies UI for scripts. Measuring starts from an infinite box that stands
 * for empty and folds world corners into it recursively; the other functions are independent calls
 * on Gizmos and Screen.
 */
#include "HUD/Common/UIExtension/UITool.h"

#include <cmath>
#include <limits>

#include "HUD/Common/UI/TransformUtil.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Gizmos.h"
#include "platform/core/Transform.h"

using namespace Engine;

namespace {
// A box around one real point has extents of 0, so it does not count as empty.
bool IsEmpty(const Bounds& b) { return std::isinf(b.extents.x); }
}  // namespace

Bounds UITool::CalculateChildrenBounds(Transform* root, bool consideInactive) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    Bounds b;
    b.extents = {inf, inf, inf};
    GetRectBounds(root, b, consideInactive);
    return b;
}

void UITool::GetRectBounds(Transform* tran, Bounds& bounds, bool consideInactive) {
    if (!tran) return;
    // This tests the object's own flag: an inactive parent cuts off its whole subtree, while
    // inactive ancestors above the root have no effect.
    if (!consideInactive && !tran->gameObject()->activeSelf()) return;
    for (Transform* child : tran->Children()) GetRectBounds(child, bounds, consideInactive);
    auto* rt = dynamic_cast<RectTransform*>(tran);
    if (!rt) return;
    for (const Vector3& p : TransformUtil::GetWorldCorners(rt)) {
        // The first corner replaces the marker, since growing an infinite box would leave it
        // infinite.
        if (IsEmpty(bounds)) bounds = Bounds(p, {});
        else bounds.Encapsulate(p);
    }
}

void UITool::ResetOrientation() {
    Screen::SetOrientation(ScreenOrientation::AutoRotation);
    Screen::SetAutorotateToLandscapeLeft(true);
    Screen::SetAutorotateToLandscapeRight(true);
    Screen::SetAutorotateToPortrait(false);
    Screen::SetAutorotateToPortraitUpsideDown(false);
}

void UITool::DrawRect(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    Gizmos::DrawLine(a, b);
    Gizmos::DrawLine(b, c);
    Gizmos::DrawLine(c, d);
    Gizmos::DrawLine(d, a);
}

void UITool::DebugDrawRect(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    const Color red{1, 0, 0, 1};
    Gizmos::DrawDebugLine(a, b, red, 1);
    Gizmos::DrawDebugLine(b, c, red, 1);
    Gizmos::DrawDebugLine(c, d, red, 1);
    Gizmos::DrawDebugLine(d, a, red, 1);
}

void UITool::DrawBounds(const Bounds& bounds) {
    Gizmos::SetColor({0, 0, 1, 1});
    const Vector3 lo = bounds.min(), hi = bounds.max();
    // Depth is flattened: a box from (0, 0, 0) to (4, 2, 6) is drawn as a 4 by 2 rectangle at z =
    // 3.
    const float z = bounds.center.z;
    DrawRect({lo.x, lo.y, z}, {lo.x, hi.y, z}, {hi.x, hi.y, z}, {hi.x, lo.y, z});
}

bool UITool::IsPad() {
    const float dpi = Screen::dpi();
    if (dpi == 0) return true;
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // 2048 by 1536 pixels at 264 dpi have a diagonal of 2560 pixels or 9.7 inches, so true; 1920
    // by 1080 at 400 dpi give 5.5, so false.
    return std::sqrt(w * w + h * h) / dpi >= 7;
}
