#pragma once
// The frame's drawing, run after LateUpdate: every enabled camera by depth (a CameraRenderer's passes after its
// transparent list), then the overlay passes (overlay canvases by sorting order). Other layers add what cameras draw in their transparent list.
#include <functional>
#include <vector>

#include "platform/core/Math.h"

namespace Engine {

class Camera;

struct SortedDrawItem {
    int sortingLayer = 0;
    int sortingOrder = 0;
    float distance = 0;      // from the camera; farther draws first
    long long sequence = 0;  // hierarchy order
    int queue = 3000;
    std::function<void(const Matrix4x4& viewProjection)> draw;
};

class RenderPipeline {
public:
    using TransparentSource = std::function<void(Camera& camera, std::vector<SortedDrawItem>& out)>;
    // Items a camera draws in its transparent list (canvases of the camera and world render modes).
    static int AddTransparentSource(TransparentSource source);
    // Drawn on the screen after every camera, in the order added (overlay canvases).
    static int AddOverlayPass(std::function<void()> pass);
    static void Remove(int id);

    // Renders the frame into the screen (the frame hook does this once the world exists).
    static void RenderFrame();
    // Makes sure the current world draws each frame (idempotent per world).
    static void AttachToWorld();
    // Renders one camera (Camera.Render).
    static void RenderCamera(Camera& camera);
    // Frames drawn so far.
    static long long frameCount();
};

}  // namespace Engine
