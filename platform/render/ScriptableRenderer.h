#pragma once
// A small scriptable pipeline on top of the camera: a camera with a CameraRenderer component runs its renderer's
// features each frame; they enqueue passes that run after the camera's transparent list, in event order, with a
// context that executes command buffers against the camera's target and draws renderers by pass tag.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/CommandBuffer.h"
#include "platform/render/RenderTexture.h"

namespace Engine {

class Camera;
enum class CameraType : int32_t;

enum class RenderPassEvent : int32_t { AfterRenderingTransparents = 500, BeforeRenderingPostProcessing = 550 };
enum class ScriptableRenderPassInput : int32_t { None = 0, Depth = 1, Normal = 2, Color = 4 };

// A named render target a pass allocates and keeps across frames.
class RTHandle {
public:
    RTHandle(std::string handleName, const RenderTextureDescriptor& d);
    const std::string& name() const { return mName; }
    RenderTexture* rt() const { return mRt.get(); }

private:
    std::string mName;
    std::unique_ptr<RenderTexture> mRt;
};

namespace RTHandles {
// (Re)allocates `handle` when it is empty or differs from `d` in size, depth or format; true when it did.
bool ReAllocateIfNeeded(std::shared_ptr<RTHandle>& handle, const RenderTextureDescriptor& d, const std::string& name);
void Release(std::shared_ptr<RTHandle>& handle);
}  // namespace RTHandles

struct RenderingData {
    Camera* camera = nullptr;
    CameraType cameraType{};
    // The camera target's size, colour only.
    RenderTextureDescriptor cameraTargetDescriptor;
    RenderTexture* cameraColorTarget = nullptr;  // null: the screen
};

class ScriptableRenderContext {
public:
    explicit ScriptableRenderContext(CommandContext& ctx) : mCtx(ctx) {}
    // Runs the buffer now against the camera's target, then clears it.
    void ExecuteCommandBuffer(CommandBuffer& cb);
    // Draws the visible renderers of the camera whose shaders have a pass named by one of `passTags`, with a
    // queue in [queueMin, queueMax], farthest first (transparent order), each with that pass only.
    void DrawRenderers(const RenderingData& data, const std::vector<std::string>& passTags, int queueMin, int queueMax);

private:
    CommandContext& mCtx;
};

class ScriptableRenderPass {
public:
    virtual ~ScriptableRenderPass() = default;
    RenderPassEvent renderPassEvent = RenderPassEvent::AfterRenderingTransparents;
    std::string profilingName;
    ScriptableRenderPassInput input = ScriptableRenderPassInput::None;
    void ConfigureInput(ScriptableRenderPassInput i) { input = i; }
    // Before Execute, once a frame: allocate targets.
    virtual void Configure(CommandBuffer&, const RenderTextureDescriptor&) {}
    virtual void Execute(ScriptableRenderContext& context, RenderingData& data) = 0;
    // After every pass of the camera's frame has run.
    virtual void OnCameraCleanup(CommandBuffer&) {}
};

class ScriptableRenderer;

class ScriptableRendererFeature {
public:
    virtual ~ScriptableRendererFeature() = default;
    std::string name;
    bool isActive = true;
    virtual void Create() = 0;
    virtual void AddRenderPasses(ScriptableRenderer& renderer, RenderingData& data) = 0;
    // After AddRenderPasses, when the camera colour target is known.
    virtual void SetupRenderPasses(ScriptableRenderer&, const RenderingData&) {}
    // Pass tags this feature draws itself: renderers whose material's first pass carries one are left out of the
    // camera's own lists.
    virtual std::vector<std::string> ClaimedPassTags() const { return {}; }
};

class ScriptableRenderer {
public:
    std::vector<std::shared_ptr<ScriptableRendererFeature>> rendererFeatures;
    void EnqueuePass(ScriptableRenderPass* pass) { mQueue.push_back(pass); }
    // The pass tags active features draw themselves.
    std::vector<std::string> ClaimedPassTags() const;
    RenderTexture* cameraColorTarget() const { return mColorTarget; }
    // One camera's frame: features enqueue, passes configure and run in event order, then clean up.
    void Render(Camera& camera, CommandContext& ctx);

private:
    std::vector<ScriptableRenderPass*> mQueue;
    RenderTexture* mColorTarget = nullptr;
};

// Gives its camera a scriptable renderer.
class CameraRenderer : public Behaviour {
public:
    std::shared_ptr<ScriptableRenderer> renderer = std::make_shared<ScriptableRenderer>();
};

}  // namespace Engine
