#pragma once
// A banner painted at run time into a 310 x 180 texture by a command buffer on the canvas camera (the window
// camera): a background, then texts and images that stay ordinary UI objects elsewhere, re-drawn every frame so
// the texture follows their changes. Kinds record their own compositions.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/CommandBuffer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GraphicMesh.h"
#include "platform/ui/RichTextLabel.h"

namespace Tarvik {

class SliderRenderer : public Engine::MonoBehaviour {
public:
    static constexpr int kWidth = 310, kHeight = 180;
    ~SliderRenderer() override;

    Engine::Ref<Engine::Canvas> canvas;
    Engine::Ref<Engine::RenderTexture> mRenderTarget;
    Engine::Ref<Engine::Texture> mBgTexture;
    std::shared_ptr<Engine::CommandBuffer> mCommandbuffer;

    virtual void SetBGTexture(Engine::Texture* texture) { mBgTexture = Engine::Ref<Engine::Texture>(texture); }
    virtual void DrawPic() = 0;
    virtual Engine::RenderTexture* GetRenderRT() { return mRenderTarget.get(); }
    virtual void RemoveCommandBuffer();
    virtual void SetHeadTexture(Engine::Texture*) {}
    virtual void DoResolutionAdaptation() {}

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // The screen-ratio fix on one object: y scale x (screen height / width) / (180 / 310), z scale 1, y position
    // rescaled from a 1386 x 640 layout (the anchored position of a rect, else the local position with z = 0).
    static void AdaptToScreen(Engine::Transform* t);

protected:
    // The common start of a composition: false (nothing recorded) without a background.
    bool BeginComposition(const std::string& poolName, const std::string& bufferName);
    void AppendGraphic(Engine::Graphic* g);
    void AppendMesh(Engine::MeshFilter* filter, Engine::Material* material);
    // Attaches the buffer to the canvas camera after everything.
    void Attach();
    static Engine::Graphic* FirstSubMesh(Engine::Graphic* text);
    Engine::Camera* CanvasCamera() const;

private:
    void Free();
    std::unique_ptr<Engine::RenderTexture> mOwnTarget;
    std::vector<std::unique_ptr<Engine::GraphicMesh>> mDrawn;  // UI objects the buffer draws, refreshed each frame
    std::vector<Engine::Ref<Engine::Camera>> mAttached;        // one entry per attachment
};

}  // namespace Tarvik
