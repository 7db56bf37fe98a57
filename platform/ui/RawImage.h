#pragma once
// The UI raw image: a texture (no sprite) with the part of it shown, in texture coordinates.
#include "platform/package/PackageAssets.h"
#include "platform/ui/Graphic.h"

namespace Engine {

class RawImage : public Graphic {
public:
    Texture2D* texture() const { return mTexture.get(); }
    void SetTexture(Texture2D* t) { mTexture = Ref<Texture2D>(t); }
    Rect uvRect() const { return mUvRect; }
    void SetUvRect(Rect r) { mUvRect = r; }
    // The rect takes the shown part's pixel size; nothing happens without a texture.
    void SetNativeSize();

private:
    friend void RegisterUITypes();
    Ref<Texture2D> mTexture;
    Rect mUvRect{0, 0, 1, 1};
};

}  // namespace Engine
