/*
 * Builds a sprite's quad and the per-draw properties that go with it. DrawMesh refills one member
 * mesh from the sprite's rect, pivot, flips and colour, while AdjustBlock adds the texture and
 * turns the mask interaction into stencil properties. The mask bits must be set before AdjustBlock
 * runs.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/core/Transform.h"
#include "platform/render/Shader.h"

namespace Engine {

SpriteRenderer::SpriteRenderer() = default;

// The material is shared by the renderers that fall back on it, so a change to it shows in all of
// them.
Material* SpriteRenderer::DefaultMaterial() const {
    static Ref<Shader> shader(Shader::Find("Sprites/Default"));
    static Material material(shader.get());
    return shader ? &material : nullptr;
}

// Null without a sprite. The returned mesh belongs to this renderer and is overwritten by the next
// call.
Mesh* SpriteRenderer::DrawMesh(Matrix4x4& objectToWorld) {
    Sprite* s = mSprite.get();
    if (!s) return nullptr;
    const Rect r = s->rect();
    const float w = r.width / kPixelsPerUnit, h = r.height / kPixelsPerUnit;
    const float x0 = -s->pivot().x * w, y0 = -s->pivot().y * h;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (Texture2D* t = s->texture(); t && t->width() > 0 && t->height() > 0) {
        // Sprite rects are in texture pixels from the bottom-left.
        u0 = r.x / static_cast<float>(t->width());
        u1 = (r.x + r.width) / static_cast<float>(t->width());
        v0 = r.y / static_cast<float>(t->height());
        v1 = (r.y + r.height) / static_cast<float>(t->height());
    }
    // Swapping UVs mirrors the picture inside an unmoved quad, even with an off-centre pivot.
    if (mFlipX) std::swap(u0, u1);
    if (mFlipY) std::swap(v0, v1);
    mMesh.SetVertices({{x0, y0, 0}, {x0, y0 + h, 0}, {x0 + w, y0 + h, 0}, {x0 + w, y0, 0}});
    mMesh.SetUVs({{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}});
    mMesh.SetColors({mColor, mColor, mColor, mColor});
    if (mMesh.GetTriangles().empty()) mMesh.SetTriangles({0, 1, 2, 2, 3, 0});
    objectToWorld = transform()->localToWorldMatrix();
    return &mMesh;
}

void SpriteRenderer::AdjustBlock(PropertySheet& block) const {
    if (Texture2D* t = mSprite ? mSprite->texture() : nullptr) {
        Texture* unused = nullptr;
        // A texture already in the block wins over the sprite's own.
        if (!block.FindTexture(Shader::PropertyToID("_MainTex"), unused))
            block.textures[Shader::PropertyToID("_MainTex")] = Ref<Texture>(t);
    }
    if (mMaskInteraction == SpriteMaskInteraction::None) return;
    // Inside: some covering mask's bit is set (0 < stencil & bits). Outside: none is.
    const float bits = static_cast<float>(mMaskBits);
    const bool inside = mMaskInteraction == SpriteMaskInteraction::VisibleInsideMask;
    block.vectors[Shader::PropertyToID("_Stencil")] = {0, 0, 0, 0};
    // GL compares reference to stencil, both masked. With bits 5 and a stencil of 4, 0 < 4 passes
    // inside and 0 == 4 fails outside.
    block.vectors[Shader::PropertyToID("_StencilComp")] = {inside ? 2.f : 3.f, 0, 0, 0};  // Less / Equal
    block.vectors[Shader::PropertyToID("_StencilReadMask")] = {bits, 0, 0, 0};
    if (inside && mMaskBits == 0) block.vectors[Shader::PropertyToID("_StencilComp")] = {1, 0, 0, 0};  // Never
}

}  // namespace Engine
