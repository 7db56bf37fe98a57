/*
 * Draws a label at once: flips its rect to bottom-left coordinates, lays out the text, turns the
 * visible quads into one mesh and draws that with the font atlas, clipped to the rect. The
 * generator, mesh and material are static and reused, so each call refills the mesh before
 * drawing.
 */
#include "platform/ui/GUILabelRenderer.h"

#include <set>

#include "platform/core/Application.h"
#include "platform/render/Graphics.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shader.h"
#include "platform/ui/text/FontEngine.h"
#include "platform/ui/text/TextGenerator.h"

namespace Engine {

void GUILabelRenderer::Draw(const GUILabel& label) {
    if (label.text.empty() || !GraphicsDevice::BindScreen()) return;
    // On a screen 600 high, a label at y 10 with height 20 gets its bottom edge at 600 - 10 - 20 =
    // 570.
    const float screenH = static_cast<float>(Screen::height());
    // Screen space from the bottom-left, as the text layout and the overlay projection use it.
    const Rect rect(label.position.x, screenH - label.position.y - label.position.height, label.position.width,
                    label.position.height);
    TextGenerationSettings s;
    s.fontSize = static_cast<float>(label.style.fontSize > 0 ? label.style.fontSize : kDefaultFontSize);
    s.color = label.style.normal.textColor;
    s.alignment = label.style.alignment;
    s.richText = false;
    s.wrap = false;
    s.rect = rect;
    static TextGenerator generator;
    generator.Populate(label.text, s);

    std::vector<Vector3> pos;
    std::vector<Vector2> uv;
    std::vector<Color> col;
    std::vector<int> idx;
    for (const TextQuad& q : generator.quads()) {
        if (!q.visible) continue;
        const int base = static_cast<int>(pos.size());
        for (const UIVertex& v : q.v) {
            pos.push_back(v.position);
            uv.push_back(v.uv0);
            col.push_back(v.color);
        }
        // Two triangles share the diagonal from corner 0 to corner 2; the second quad has base 4
        // and adds 4, 5, 6, 6, 7, 4.
        for (int i : {0, 1, 2, 2, 3, 0}) idx.push_back(base + i);
    }
    if (idx.empty()) return;
    static Mesh mesh;
    mesh.SetVertices(std::move(pos));
    mesh.SetUVs(std::move(uv));
    mesh.SetUV2s({});
    mesh.SetColors(std::move(col));
    mesh.SetTriangles(std::move(idx));

    static Ref<Shader> shader(Shader::Find("UI/Default"));
    static Material material(shader ? shader.get() : Shader::ErrorShader());
    // Per-draw values go in this block, since the material is shared by all labels. The clip rect
    // is in the same pixel coordinates as the vertices, which the identity matrix leaves
    // unchanged.
    PropertySheet block;
    block.textures[Shader::PropertyToID("_MainTex")] = Ref<Texture>(FontEngine::Instance().atlas().texture());
    block.vectors[Shader::PropertyToID("_ClipRect")] = {rect.xMin(), rect.yMin(), rect.xMax(), rect.yMax()};
    static const std::set<std::string> keywords{"UNITY_UI_CLIP_RECT", "_ALPHA_FROM_RED"};
    // One unit is one pixel with the origin at the bottom-left, matching the flipped rect.
    const Matrix4x4 vp = Graphics::Ortho(0, static_cast<float>(Screen::width()), 0, screenH, -100000, 100000);
    Graphics::DrawMeshNow(mesh, 0, Matrix4x4::identity(), vp, material, 0, &block, &keywords);
}

}  // namespace Engine
