#pragma once
// Finds the graphics of its canvas under a screen point, front first: raycast targets only, active and enabled,
// inside every mask above them, not under a group that lets hits through.
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/PointerEventData.h"

namespace Engine {

class Canvas;
class Camera;

class GraphicRaycaster : public Behaviour {
public:
    bool ignoreReversedGraphics() const { return mIgnoreReversedGraphics; }
    void SetIgnoreReversedGraphics(bool v) { mIgnoreReversedGraphics = v; }

    // Appends the hits at `screenPoint` (pixels from the bottom-left).
    void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& out);
    // Where its canvas sits among all: overlay canvases in front of camera canvases, then sorting order.
    long long CanvasRank() const;

    void OnEnable() override;
    void OnDisable() override;
    static const std::vector<GraphicRaycaster*>& all();

private:
    friend void RegisterUITypes();
    bool mIgnoreReversedGraphics = true;
};

}  // namespace Engine
