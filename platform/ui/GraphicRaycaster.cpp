/*
 * Turns a screen point into a list of the graphics under it, and ranks canvases against each
 * other. Raycast splits its canvas into units, the canvas itself plus each active nested canvas
 * with its own sorting, and walks each unit's transform tree with a Collector. The walk prunes
 * whole subtrees at inactive objects, masks that miss the point and nested canvases, and numbers
 * the graphics as it meets them. Enabled raycasters sit in one shared list that OnEnable and
 * OnDisable maintain.
 */
#include "platform/ui/GraphicRaycaster.h"

#include <algorithm>

#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransformUtility.h"

namespace Engine {
namespace {

// A function-local static is built at the first call, so the list exists whenever the first
// raycaster is enabled.
std::vector<GraphicRaycaster*>& Enabled() {
    static std::vector<GraphicRaycaster*> all;
    return all;
}

// The point in `t`'s local plane (false when the view ray misses it).
bool ToLocal(const Transform& t, Vector2 screen, Camera* cam, Vector2& out) {
    return RectTransformUtility::ScreenPointToLocalPointInRectangle(t, screen, cam, out);
}

bool Contains(const Transform& t, Vector2 screen, Camera* cam) {
    auto* rt = dynamic_cast<const RectTransform*>(&t);
    if (!rt) return false;
    Vector2 local;
    if (!ToLocal(t, screen, cam, local)) return false;
    const Rect r = rt->rect();
    // All four edges count as inside, so a point on the shared edge of two touching rects hits
    // both.
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

// State of one walk: `point`, `cam` and `unit` stay fixed, while `depth` counts graphics and
// `hits` pairs each hit with its count.
struct Collector {
    Vector2 point;
    Camera* cam;
    Canvas* unit;
    int depth = 0;
    std::vector<std::pair<int, Graphic*>> hits;

    // Every enabled raycast filter on the object lets the point through.
    bool Filtered(const Transform& t) const {
        for (const auto& c : t.gameObject()->Components()) {
            auto* f = dynamic_cast<ICanvasRaycastFilter*>(c.get());
            if (!f) continue;
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled()) continue;
            if (!f->IsRaycastLocationValid(point, cam)) return false;
        }
        return true;
    }

    void Walk(Transform* t) {
        if (!t->gameObject()->activeInHierarchy()) return;
        // A nested canvas that sorts on its own gets its own walk, so entering it here would
        // report its graphics twice. The unit's root is exempt, or the walk of such a canvas would
        // end at once.
        if (t != unit->transform())
            if (auto* c = t->GetComponent<Canvas>(); c && (!c->enabled() || (c->isActiveAndEnabled() && c->overrideSorting())))
                return;
        // Masks hide what lies outside them from hits too.
        if (auto* m = t->GetComponent<Mask>(); m && m->isActiveAndEnabled() && !Contains(*t, point, cam)) return;
        // Returning here drops the object's own graphic and all its children, not just the mask.
        if (auto* m = t->GetComponent<RectMask2D>(); m && m->isActiveAndEnabled() && !Contains(*t, point, cam)) return;
        if (auto* g = t->GetComponent<Graphic>(); g && g->isActiveAndEnabled()) {
            // Counted before the hit tests, so graphics that take no hits still use up a number.
            // Depth therefore gives the place among all active graphics walked, parents before
            // children and earlier siblings before later ones.
            ++depth;
            if (g->raycastTarget() && CanvasGroup::BlocksRaycasts(t) && Contains(*t, point, cam) && Filtered(*t))
                hits.emplace_back(depth, g);
        }
        for (Transform* child : t->Children()) Walk(child);
    }
};

}  // namespace

void GraphicRaycaster::OnEnable() { Enabled().push_back(this); }
void GraphicRaycaster::OnDisable() { std::erase(Enabled(), this); }
const std::vector<GraphicRaycaster*>& GraphicRaycaster::all() { return Enabled(); }

// Packs three sort keys into one number: the overlay flag at bit 40, camera depth in sixteenths
// from bit 20, and the sorting order below. Camera depth 1.5 with order 3 gives 24 × 1048576 + 3 =
// 25165827. The keys keep their precedence as long as the sorting order stays small against 2^20.
long long GraphicRaycaster::CanvasRank() const {
    auto* canvas = GetComponent<Canvas>();
    if (!canvas) return 0;
    const bool overlay = canvas->effectiveRenderMode() == RenderMode::ScreenSpaceOverlay;
    Camera* cam = canvas->eventCamera();
    const long long camDepth = cam ? static_cast<long long>(cam->depth() * 16) : 0;
    return (overlay ? (1ll << 40) : 0) + (camDepth << 20) + canvas->sortingOrder();
}

void GraphicRaycaster::Raycast(Vector2 screenPoint, std::vector<RaycastResult>& out) {
    auto* canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isActiveAndEnabled()) return;
    Camera* cam = canvas->eventCamera();
    // This canvas's unit and the nested canvases that sort on their own.
    std::vector<Canvas*> units{canvas};
    for (Canvas* c : canvas->GetComponentsInChildren<Canvas>())
        if (c != canvas && c->isActiveAndEnabled() && c->overrideSorting()) units.push_back(c);
    for (Canvas* unit : units) {
        // Each unit starts again at depth 0, so depths compare only within one unit; sortingOrder
        // tells the units apart. All units are tested with the outer canvas's event camera.
        Collector col{screenPoint, cam, unit, 0, {}};
        col.Walk(unit->transform());
        for (auto& [depth, g] : col.hits) {
            RaycastResult r;
            r.gameObject = Ref<GameObject>(g->gameObject());
            r.module = this;
            r.sortingOrder = unit->sortingOrder();
            r.depth = depth;
            r.screenPosition = screenPoint;
            out.push_back(r);
        }
    }
}

}  // namespace Engine
