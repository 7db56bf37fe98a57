#pragma once
// A UI graphic's mesh as a Mesh asset (the graphic's local space, its mesh effects applied) with the material it
// draws with, its texture as "_MainTex": for drawing the graphic outside its canvas, e.g. from a command buffer.
// Refresh() rebuilds both from the graphic as it is now.
#include <memory>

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
};

}  // namespace Engine
