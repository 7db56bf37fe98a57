#pragma once
// The mesh a MeshRenderer beside it draws.
#include "platform/core/Component.h"
#include "platform/render/Mesh.h"

namespace Engine {

class MeshFilter : public Component {
public:
    Mesh* sharedMesh() const { return mMesh.get(); }
    void SetSharedMesh(Mesh* m) { mMesh = Ref<Mesh>(m); }

private:
    Ref<Mesh> mMesh;
};

}  // namespace Engine
