#pragma once
// A sprite's shape written to the stencil: sprites with a mask interaction whose order lies in
// (backSortingOrder, frontSortingOrder] draw only inside (or only outside) it.
#include "platform/render/Renderer.h"

namespace Engine {

class SpriteMask : public Renderer {
public:
    Sprite* sprite() const { return mSprite.get(); }
    void SetSprite(Sprite* s) { mSprite = Ref<Sprite>(s); }
    int frontSortingOrder() const { return mFront; }
    void SetFrontSortingOrder(int v) { mFront = ClampSortingOrder(v); }
    int backSortingOrder() const { return mBack; }
    void SetBackSortingOrder(int v) { mBack = ClampSortingOrder(v); }
    bool Covers(int order) const { return order > mBack && order <= mFront; }
    // Writes `bit` into the stencil wherever the sprite is opaque enough.
    void RenderToStencil(const Matrix4x4& viewProjection, int bit);

private:
    friend void RegisterRenderTypes();
    Ref<Sprite> mSprite;
    int mFront = 0, mBack = -1;
};

}  // namespace Engine
