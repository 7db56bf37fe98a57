#pragma once
// A canvas: draws the UI graphics below it, over the screen (overlay), in front of a camera, or in the world.
// Nested canvases draw inline unless they override sorting, which makes them sort on their own order.
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Camera.h"

namespace Engine {

enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
public:
    Canvas();
    ~Canvas() override;

    RenderMode renderMode() const { return mRenderMode; }
    void SetRenderMode(RenderMode m) { mRenderMode = m; }
    Camera* worldCamera() const { return mWorldCamera.get(); }
    void SetWorldCamera(Camera* c) { mWorldCamera = Ref<Camera>(c); }
    float planeDistance() const { return mPlaneDistance; }
    void SetPlaneDistance(float d) { mPlaneDistance = d; }
    // 16 bits, clamped on write.
    int sortingOrder() const { return mSortingOrder; }
    void SetSortingOrder(int v);
    int sortingLayerID() const { return mSortingLayer; }
    void SetSortingLayerID(int v) { mSortingLayer = v; }
    bool overrideSorting() const { return mOverrideSorting; }
    void SetOverrideSorting(bool v) { mOverrideSorting = v; }
    float scaleFactor() const { return mScaleFactor; }
    void SetScaleFactor(float s) { mScaleFactor = s > 0 ? s : 1; }

    // No canvas above it (or it overrides sorting): it sorts and draws as its own unit.
    bool isRootCanvas() const;
    bool drawsOwnUnit() const { return isRootCanvas() || mOverrideSorting; }
    Canvas* rootCanvas() const;
    // The mode of its root canvas, with a camera canvas without camera drawn as overlay.
    RenderMode effectiveRenderMode() const;
    // The camera whose screen this canvas lies on (null for overlay).
    Camera* eventCamera() const;

    // Places root screen-space canvases to cover the screen (or their camera's view) at their scale.
    void UpdateRootTransform();

    // Every enabled canvas.
    static const std::vector<Canvas*>& all();
    // Meshes graphics have built since the start (each OnPopulateMesh run counts one).
    static long long meshRebuilds();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend void RegisterUITypes();
    friend class CanvasDrawer;
    RenderMode mRenderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> mWorldCamera;
    float mPlaneDistance = 100;
    int mSortingOrder = 0;
    int mSortingLayer = 0;
    bool mOverrideSorting = false;
    float mScaleFactor = 1;
};

}  // namespace Engine
