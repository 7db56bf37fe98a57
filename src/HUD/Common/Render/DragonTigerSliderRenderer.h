#pragma once
// A banner of fixed composition: nickname (and its fallback glyphs), win amount, and an avatar inside its mask.
#include "HUD/Common/Render/SliderRenderer.h"
#include "platform/ui/RawImage.h"

namespace Tarvik {

class DragonTigerSliderRenderer : public SliderRenderer {
public:
    static constexpr const char* kName = "DragonTigerSliderRenderer";

    Engine::Ref<Engine::RichTextLabel> nickNameText;
    Engine::Ref<Engine::RichTextLabel> winJQText;
    Engine::Ref<Engine::RawImage> head;
    Engine::Ref<Engine::MeshFilter> headMeshFilter;
    Engine::Ref<Engine::MeshFilter> headMaskMeshFilter;
    Engine::Ref<Engine::Material> headMaterial;
    Engine::Ref<Engine::Material> headMaskMaterial;
    Engine::Ref<Engine::Graphic> mNickNameSubMeshUI;

    void DrawPic() override;
    // Shows the texture `head` has now; the argument is not used.
    void SetHeadTexture(Engine::Texture* texture) override;
    void DoResolutionAdaptation() override;
};

}  // namespace Tarvik
