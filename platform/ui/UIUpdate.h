#pragma once
// What the canvas runs before it draws: pending layout, then meshes brought up to date with their rects and the
// glyph atlas (graphics that need it are marked vertices-dirty; texts lay out here, so the atlas grows before any
// mesh of the frame is built).
namespace Engine {

class ICanvasElement;
class Object;

class UIUpdate {
public:
    static void BeforeDraw();
    static void Register(Object* owner, ICanvasElement* element);
    static void Unregister(ICanvasElement* element);
};

}  // namespace Engine
