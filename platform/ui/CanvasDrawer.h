#pragma once
// Draws canvases: walks each canvas unit's graphics in hierarchy order, rebuilds a graphic's mesh only when it
// is dirty (OnPopulateMesh, then its mesh effects), applies group alpha, masks (stencil) and RectMask2D clips,
// and merges neighbours with the same material, texture, clip and stencil into one draw call.
#include <vector>

#include "platform/core/Math.h"

namespace Engine {

class Canvas;
class Graphic;
class Material;

class CanvasDrawer {
public:
    // Registers the canvases with the render pipeline (once).
    static void Install();
    static long long meshRebuilds();
    // Draw calls of the last unit drawn.
    static int lastDrawCalls();
    // Draws one canvas unit (a root canvas, or a nested one that overrides sorting).
    static void DrawUnit(Canvas& unit, const Matrix4x4& viewProjection);
    // Graphics of a unit in draw order, as the last draw saw them (visible ones only).
    static void DrawOrder(Canvas& unit, std::vector<Graphic*>& out);
    // The material a graphic draws with: its own (else the default), the variant its masks need, then what the
    // material modifiers beside it make of that.
    static Material* MaterialForRendering(const Graphic& g);
    // The unit canvas a graphic draws in (null when none).
    static Canvas* UnitOf(const Graphic& g);
};

}  // namespace Engine
