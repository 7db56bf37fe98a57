/*
 * Keeps a Mesh and a private material in step with one graphic. Refresh gathers what the mesh
 * depends on into a key, compares it with the key of the last build, and rebuilds the vertex and
 * index lists only when they differ. The material part runs on each successful Refresh, because
 * the texture can change while the mesh stays current. The constructor calls Refresh once, so both
 * are ready from the start if the graphic exists.
 */
#include "platform/ui/GraphicMesh.h"

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Shader.h"
#include "platform/ui/VertexHelper.h"
#include "platform/ui/text/FontEngine.h"

namespace Engine {

GraphicMesh::GraphicMesh(Graphic* graphic) : mGraphic(graphic) { Refresh(); }

Matrix4x4 GraphicMesh::localToWorldMatrix() const {
    return mGraphic ? mGraphic->transform()->localToWorldMatrix() : Matrix4x4::identity();
}

bool GraphicMesh::Refresh() {
    if (!mGraphic) {
        mMesh.Clear();
        // Forces a full build should Refresh ever find a graphic again, whatever the stored key
        // says.
        mBuilt = false;
        return false;
    }
    Graphic& g = *mGraphic;
    Key& key = mNextKey;
    key.version = g.meshVersion();
    key.rect = {};
    if (const RectTransform* rt = g.rectTransform()) key.rect = rt->rect();
    key.atlasGeneration = FontEngine::Instance().atlas().generation();
    key.effects.clear();
    for (const auto& c : g.gameObject()->Components())
        if (auto* fx = dynamic_cast<BaseMeshEffect*>(c.get()); fx && fx->isActiveAndEnabled()) key.effects.push_back(fx);
    if (!mBuilt || !(key == mKey)) {
        mBuilt = true;
        // The swap stores the new key and leaves the old one in mNextKey, whose effect list keeps
        // its capacity for the next call.
        std::swap(mKey, key);
        g.BuildMesh(mVertices, mIndices);
        std::vector<Vector3> pos;
        std::vector<Color> colors;
        std::vector<Vector2> uv0, uv1;
        pos.reserve(mVertices.size());
        colors.reserve(mVertices.size());
        uv0.reserve(mVertices.size());
        uv1.reserve(mVertices.size());
        for (const UIVertex& v : mVertices) {
            pos.push_back(v.position);
            colors.push_back(v.color);
            uv0.push_back(v.uv0);
            uv1.push_back(v.uv1);
        }
        mMesh.Clear();
        mMesh.SetVertices(std::move(pos));
        mMesh.SetColors(std::move(colors));
        mMesh.SetUVs(std::move(uv0));
        mMesh.SetUV2s(std::move(uv1));
        mMesh.SetTriangles(std::vector<int>(mIndices.begin(), mIndices.end()));
    }

    Material* source = g.material();
    if (!mMaterial || source != mSource) {
        mSource = source;
        if (source) {
            // Working on a clone keeps the texture and keyword set below out of the graphic's own
            // material, which others may share.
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
    // The material outlives this call, so the keyword must also be switched off when the texture
    // is no longer R8.
    if (t2 && t2->format() == TextureFormat::R8)
        mMaterial->EnableKeyword("_ALPHA_FROM_RED");
    else
        mMaterial->DisableKeyword("_ALPHA_FROM_RED");
    return true;
}

}  // namespace Engine
