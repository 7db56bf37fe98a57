/*
 * Draws the sprite's quad immediately, passing the mask's bit as the `_Stencil` property. One
 * static material serves all masks, so whatever differs between them travels in a property block
 * built for each call.
 */
#include "platform/render/SpriteMask.h"

#include "platform/core/Transform.h"
#include "platform/render/Graphics.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shader.h"
#include "platform/render/SpriteRenderer.h"

namespace Engine {

void SpriteMask::RenderToStencil(const Matrix4x4& viewProjection, int bit) {
    Sprite* s = mSprite.get();
    // Looked up on the first call and kept, so the shader must be findable by then.
    static Ref<Shader> shader(Shader::Find("Hidden/SpriteMask"));
    if (!s || !shader) return;
    static Material material(shader.get());
    const Rect r = s->rect();
    const float w = r.width / SpriteRenderer::kPixelsPerUnit, h = r.height / SpriteRenderer::kPixelsPerUnit;
    // The pivot is a fraction of the size: 200 x 100 pixels with pivot (0.5, 0.5) start at (-1,
    // -0.5).
    const float x0 = -s->pivot().x * w, y0 = -s->pivot().y * h;
    Mesh mesh;
    mesh.SetVertices({{x0, y0, 0}, {x0, y0 + h, 0}, {x0 + w, y0 + h, 0}, {x0 + w, y0, 0}});
    mesh.SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    mesh.SetTriangles({0, 1, 2, 2, 3, 0});
    PropertySheet block;
    block.textures[Shader::PropertyToID("_MainTex")] = Ref<Texture>(s->texture());
    block.vectors[Shader::PropertyToID("_Stencil")] = {static_cast<float>(bit), 0, 0, 0};
    Graphics::DrawMeshNow(mesh, 0, transform()->localToWorldMatrix(), viewProjection, material, 0, &block);
}

}  // namespace Engine
