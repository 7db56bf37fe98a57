#pragma once
// The UI raw image: a texture (no sprite; a render texture too) with the part of it shown, in texture coordinates.
#include "platform/package/PackageAssets.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ILayoutElement.h"

namespace Engine {

class RawImage : public Graphic, public ICanvasElement {
public:
    ~RawImage() override;
    Texture* texture() const { return mTexture.get(); }
    void SetTexture(Texture* t);
    Rect uvRect() const { return mUvRect; }
    void SetUvRect(Rect r);
    // The rect takes the shown part's pixel size; nothing happens without a texture.
    void SetNativeSize();

    void OnPopulateMesh(VertexHelper& vh) override;
    Texture2D* mainTexture() const override { return dynamic_cast<Texture2D*>(texture()); }
    Texture* drawTexture() const override { return texture(); }
    void OnEnable() override;
    void OnDisable() override;
    void PrepareForDraw() override;

private:
    friend void RegisterUITypes();
    Ref<Texture> mTexture;
    Rect mUvRect{0, 0, 1, 1};
    Rect mMeshRect;
};

}  // namespace Engine
