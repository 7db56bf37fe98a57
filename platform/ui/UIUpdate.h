#pragma once
// What the canvas runs before it draws: pending layout, then meshes brought up to date with their rects and the
// glyph atlas (graphics that need it are marked vertices-dirty; texts lay out here, so the atlas grows before any
// mesh of the frame is built). It also runs in each frame's render phase, so layout happens with nothing drawn.
namespace Engine {

class ICanvasElement;
class Object;

class UIUpdate {
public:
    static void BeforeDraw();
    static void Register(Object* owner, ICanvasElement* element);
    static void Unregister(ICanvasElement* element);
    // Adds BeforeDraw to the current world's render phase (once per world).
    static void AttachToWorld();
};

}  // namespace Engine
