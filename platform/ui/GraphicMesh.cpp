#include "platform/ui/GraphicMesh.h"

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Shader.h"
#include "platform/ui/VertexHelper.h"

namespace Engine {

GraphicMesh::GraphicMesh(Graphic* graphic) : mGraphic(graphic) { Refresh(); }

Matrix4x4 GraphicMesh::localToWorldMatrix() const {
    return mGraphic ? mGraphic->transform()->localToWorldMatrix() : Matrix4x4::identity();
}

bool GraphicMesh::Refresh() {
    if (!mGraphic) {
        mMesh.Clear();
        return false;
    }
    Graphic& g = *mGraphic;
    VertexHelper vh;
    g.OnPopulateMesh(vh);
    for (const auto& c : g.gameObject()->Components())
        if (auto* fx = dynamic_cast<BaseMeshEffect*>(c.get()); fx && fx->isActiveAndEnabled()) fx->ModifyMesh(vh);
    std::vector<Vector3> pos;
    std::vector<Color> colors;
    std::vector<Vector2> uv0, uv1;
    pos.reserve(vh.vertices().size());
    for (const UIVertex& v : vh.vertices()) {
        pos.push_back(v.position);
        colors.push_back(v.color);
        uv0.push_back(v.uv0);
        uv1.push_back(v.uv1);
    }
    std::vector<int> tris(vh.indices().begin(), vh.indices().end());
    mMesh.Clear();
    mMesh.SetVertices(std::move(pos));
    mMesh.SetColors(std::move(colors));
    mMesh.SetUVs(std::move(uv0));
    mMesh.SetUV2s(std::move(uv1));
    mMesh.SetTriangles(std::move(tris));

    Material* source = g.material();
    if (!mMaterial || source != mSource) {
        mSource = source;
        if (source) {
            mMaterial = source->Clone();
        } else {
            static Ref<Shader> ui(Shader::Find("UI/Default"));
            mMaterial = std::make_unique<Material>(ui ? ui.get() : Shader::ErrorShader());
        }
    }
    Texture* tex = g.drawTexture();
    mMaterial->SetTexture("_MainTex", tex);
    // Glyph atlases hold coverage in one channel.
    auto* t2 = dynamic_cast<Texture2D*>(tex);
    if (t2 && t2->format() == TextureFormat::R8)
        mMaterial->EnableKeyword("_ALPHA_FROM_RED");
    else
        mMaterial->DisableKeyword("_ALPHA_FROM_RED");
    return true;
}

}  // namespace Engine
