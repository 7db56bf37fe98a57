#pragma once
// A UI graphic's mesh as a Mesh asset (the graphic's local space, its mesh effects applied) with the material it
// draws with, its texture as "_MainTex": for drawing the graphic outside its canvas, e.g. from a command buffer.
// Refresh() brings both up to the graphic as it is now; the mesh is built again only when the graphic's mesh
// changed (its mesh version, rect, active mesh effects or the glyph atlas).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/ui/Graphic.h"

namespace Engine {

class GraphicMesh {
public:
    explicit GraphicMesh(Graphic* graphic);
    Graphic* graphic() const { return mGraphic.get(); }
    Mesh* mesh() { return &mMesh; }
    Material* material() { return mMaterial.get(); }
    // The graphic's world transform (identity once it is gone).
    Matrix4x4 localToWorldMatrix() const;
    // False (mesh emptied) when the graphic is gone.
    bool Refresh();

private:
    Ref<Graphic> mGraphic;
    Mesh mMesh;
    std::unique_ptr<Material> mMaterial;
    Material* mSource = nullptr;
    // What the mesh was built from.
    struct Key {
        unsigned long long version = 0;
        Rect rect;
        uint32_t atlasGeneration = 0;
        std::vector<const BaseMeshEffect*> effects;
        bool operator==(const Key&) const = default;
    };
    bool mBuilt = false;
    Key mKey, mNextKey;  // mNextKey: this frame's, kept so its effect list is not reallocated each frame
    std::vector<UIVertex> mVertices;
    std::vector<uint32_t> mIndices;
};

}  // namespace Engine
