/*
 * Builds the whole banner in one DrawPic call: it opens the composition, appends texts and meshes
 * in a fixed order and attaches the result, or stops if the composition can't begin.
 */
#include "HUD/Common/Render/DragonTigerSliderRenderer.h"

using namespace Engine;

namespace Tarvik {

void DragonTigerSliderRenderer::DrawPic() {
    if (!BeginComposition(kName, kName)) return;
    AppendGraphic(nickNameText.get());
    mNickNameSubMeshUI = Ref<Graphic>(FirstSubMesh(nickNameText.get()));
    AppendGraphic(mNickNameSubMeshUI.get());
    AppendGraphic(winJQText.get());
    // The avatar texture is refreshed before its mesh is appended, and the mask goes in ahead of
    // the avatar it bounds.
    SetHeadTexture(nullptr);
    AppendMesh(headMaskMeshFilter.get(), headMaskMaterial.get());
    AppendMesh(headMeshFilter.get(), headMaterial.get());
    Attach();
}

void DragonTigerSliderRenderer::SetHeadTexture(Texture*) {
    if (headMaterial) headMaterial->SetTexture("_MainTex", head ? head->texture() : nullptr);
}

void DragonTigerSliderRenderer::DoResolutionAdaptation() {
    if (nickNameText) AdaptToScreen(nickNameText->transform());
    if (winJQText) AdaptToScreen(winJQText->transform());
    if (headMaskMeshFilter) AdaptToScreen(headMaskMeshFilter->transform());
}

}  // namespace Tarvik
