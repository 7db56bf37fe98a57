#pragma once
// Draws a sprite as a quad (100 pixels a unit, around its pivot), tinted, optionally flipped, and inside or
// outside the sprite masks whose order range holds its order.
#include <cstdint>

#include "platform/package/PackageAssets.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

namespace Engine {

enum class SpriteMaskInteraction : int32_t { None = 0, VisibleInsideMask = 1, VisibleOutsideMask = 2 };

class SpriteRenderer : public Renderer {
public:
    SpriteRenderer();
    Sprite* sprite() const { return mSprite.get(); }
    void SetSprite(Sprite* s) { mSprite = Ref<Sprite>(s); }
    Color color() const { return mColor; }
    void SetColor(Color c) { mColor = c; }
    bool flipX() const { return mFlipX; }
    void SetFlipX(bool v) { mFlipX = v; }
    bool flipY() const { return mFlipY; }
    void SetFlipY(bool v) { mFlipY = v; }
    SpriteMaskInteraction maskInteraction() const { return mMaskInteraction; }
    void SetMaskInteraction(SpriteMaskInteraction m) { mMaskInteraction = m; }
    // Set by the camera while drawing: the stencil bits of the masks covering this renderer's order.
    void SetMaskBits(int bits) { mMaskBits = bits; }

    static constexpr float kPixelsPerUnit = 100.f;

protected:
    friend void RegisterRenderTypes();
    Mesh* DrawMesh(Matrix4x4& objectToWorld) override;
    Material* DefaultMaterial() const override;
    void AdjustBlock(PropertySheet& block) const override;
    Ref<Sprite> mSprite;
    Color mColor{1, 1, 1, 1};
    bool mFlipX = false, mFlipY = false;
    SpriteMaskInteraction mMaskInteraction = SpriteMaskInteraction::None;
    int mMaskBits = 0;
    Mesh mMesh;
};

}  // namespace Engine
