#pragma once
// A camera: clears and draws, in depth order with the other cameras, into its target texture or the screen.
// Per camera: clear, opaque renderers, AfterForwardOpaque, BeforeImageEffectsOpaque, the transparent list
// (renderers and this camera's canvases by sorting layer, order, distance, hierarchy), AfterForwardAlpha,
// BeforeImageEffects, AfterEverything.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/CommandBuffer.h"

namespace Engine {

class RenderTexture;

enum class CameraClearFlags : int32_t { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
enum class CameraEvent : int32_t {
    BeforeDepthTexture = 0, AfterDepthTexture = 1, BeforeDepthNormalsTexture = 2, AfterDepthNormalsTexture = 3,
    BeforeGBuffer = 4, AfterGBuffer = 5, BeforeLighting = 6, AfterLighting = 7, BeforeFinalPass = 8, AfterFinalPass = 9,
    BeforeForwardOpaque = 10, AfterForwardOpaque = 11, BeforeImageEffectsOpaque = 12, AfterImageEffectsOpaque = 13,
    BeforeSkybox = 14, AfterSkybox = 15, BeforeForwardAlpha = 16, AfterForwardAlpha = 17, BeforeImageEffects = 18,
    AfterImageEffects = 19, AfterEverything = 20
};

// What a camera renders for: the game, the editor's scene view, a preview or a reflection.
enum class CameraType : int32_t { Game = 1, SceneView = 2, Preview = 4, Reflection = 16 };

class Camera : public Behaviour {
public:
    Camera();
    ~Camera() override;

    float depth() const { return mDepth; }
    void SetDepth(float d) { mDepth = d; }
    CameraClearFlags clearFlags() const { return mClearFlags; }
    void SetClearFlags(CameraClearFlags f) { mClearFlags = f; }
    Color backgroundColor() const { return mBackground; }
    void SetBackgroundColor(Color c) { mBackground = c; }
    uint32_t cullingMask() const { return static_cast<uint32_t>(mCullingMask); }
    void SetCullingMask(uint32_t m) { mCullingMask = static_cast<int32_t>(m); }
    bool orthographic() const { return mOrthographic; }
    void SetOrthographic(bool v) { mOrthographic = v; }
    float orthographicSize() const { return mOrthoSize; }
    void SetOrthographicSize(float v) { mOrthoSize = v; }
    float fieldOfView() const { return mFov; }
    void SetFieldOfView(float v) { mFov = v; }
    float nearClipPlane() const { return mNear; }
    void SetNearClipPlane(float v) { mNear = v; }
    float farClipPlane() const { return mFar; }
    void SetFarClipPlane(float v) { mFar = v; }
    // Normalised viewport in the target.
    Rect rect() const { return mRect; }
    void SetRect(Rect r) { mRect = r; }
    Rect pixelRect() const;
    CameraType cameraType() const { return mCameraType; }
    void SetCameraType(CameraType t) { mCameraType = t; }
    RenderTexture* targetTexture() const { return mTarget.get(); }
    void SetTargetTexture(RenderTexture* rt) { mTarget = Ref<RenderTexture>(rt); }
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;
    Matrix4x4 viewProjection() const { return projectionMatrix() * worldToCameraMatrix(); }

    // Screen points are pixels from the bottom-left of the target, z the distance in front of the camera.
    Vector3 WorldToScreenPoint(Vector3 p) const;
    Vector3 ScreenToWorldPoint(Vector3 p) const;
    Vector3 WorldToViewportPoint(Vector3 p) const;
    Vector3 ViewportToWorldPoint(Vector3 p) const;
    Vector3 ScreenToViewportPoint(Vector3 p) const;
    Vector3 ViewportToScreenPoint(Vector3 p) const;

    // Renders this camera now (also when disabled).
    void Render();

    void AddCommandBuffer(CameraEvent evt, std::shared_ptr<CommandBuffer> cb);
    void RemoveCommandBuffer(CameraEvent evt, const std::shared_ptr<CommandBuffer>& cb);
    void RemoveCommandBuffers(CameraEvent evt);
    void RemoveAllCommandBuffers();
    std::vector<std::shared_ptr<CommandBuffer>> GetCommandBuffers(CameraEvent evt) const;
    int commandBufferCount() const;

    // The first enabled camera tagged "MainCamera", else null.
    static Camera* main();
    // Enabled cameras in depth order.
    static std::vector<Camera*> allCameras();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend void RegisterRenderTypes();
    void RunEvent(CameraEvent e, CommandContext& ctx) const;
    float mDepth = 0;
    CameraClearFlags mClearFlags = CameraClearFlags::SolidColor;
    Color mBackground{0.19f, 0.3f, 0.47f, 0};
    int32_t mCullingMask = -1;
    bool mOrthographic = false;
    float mOrthoSize = 5, mFov = 60, mNear = 0.3f, mFar = 1000;
    Rect mRect{0, 0, 1, 1};
    CameraType mCameraType = CameraType::Game;
    Ref<RenderTexture> mTarget;
    std::map<CameraEvent, std::vector<std::shared_ptr<CommandBuffer>>> mBuffers;
    long long mSequence;
};

}  // namespace Engine
