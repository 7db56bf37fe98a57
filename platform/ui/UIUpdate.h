#pragma once
// What the canvas runs before it draws: pending layout, then meshes brought up to date with their rects and the
// glyph atlas (graphics that need it are marked vertices-dirty; texts lay out here, so the atlas grows before any
// mesh of the frame is built). Once a frame: at the start of the frame's drawing, or in the frame's render phase
// when nothing draws, so layout happens with nothing drawn.
namespace Engine {

class ICanvasElement;
class Object;

class UIUpdate {
public:
    static void BeforeDraw();
    static void Register(Object* owner, ICanvasElement* element);
    static void Unregister(ICanvasElement* element);
    // Adds the once-a-frame BeforeDraw to the current world's render phase (once per world) and to the start of
    // the frame's drawing.
    static void AttachToWorld();
};

}  // namespace Engine
