/*
 * Exposes the protected-style building steps of SliderRenderer one by one, so that a caller
 * decides what goes into the banner and in which order. SetDrawRt opens the composition under the
 * caller's buffer name, the draw calls append to it, and DrawPic attaches the result.
 */
#pragma once
// A banner composed step by step by its script: SetDrawRt, then texts, sub-meshes, images, last DrawPic.
#include <string>

#include "HUD/Common/Render/SliderRenderer.h"

namespace Tarvik {

class CustomizeSliderRenderer : public SliderRenderer {
public:
    static constexpr const char* kPoolName = "CustomizeSliderRenderer";

    void SetDrawRt(const std::string& commandbufferName) { BeginComposition(kPoolName, commandbufferName); }
    void DrawText(Engine::RichTextLabel* text) { AppendGraphic(text); }
    void DrawSubMeshUI(Engine::RichTextLabel* text) { AppendGraphic(FirstSubMesh(text)); }
    void DrawImage(Engine::MeshFilter* headMeshFilter, Engine::Material* headMaterial) {
        AppendMesh(headMeshFilter, headMaterial);
    }
    // This overload would hide the inherited SetHeadTexture, so the using-declaration after it
    // brings that one back into scope.
    void SetHeadTexture(Engine::Material* headMaterial, Engine::Texture* texture) {
        if (headMaterial) headMaterial->SetTexture("_MainTex", texture);
    }
    using SliderRenderer::SetHeadTexture;
    void DrawPic() override { Attach(); }
    void DoResolutionTextObj(Engine::RichTextLabel* text) {
        if (text) AdaptToScreen(text->transform());
    }
    void DoResolutionImageObj(Engine::MeshFilter* headMeshFilter) {
        if (headMeshFilter) AdaptToScreen(headMeshFilter->transform());
    }
};

}  // namespace Tarvik
