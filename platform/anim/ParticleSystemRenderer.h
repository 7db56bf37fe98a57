#pragma once
// Draws the particles of the ParticleSystem beside it: one quad per particle in the system's local XY plane,
// in its colour, sized by its size, with the renderer's material (a default sprite material when it has none)
// and sorted like every renderer by its sorting layer and order.
#include <cstdint>

#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

namespace Engine {

class ParticleSystemRenderer : public Renderer {
protected:
    Mesh* DrawMesh(Matrix4x4& objectToWorld) override;
    Material* DefaultMaterial() const override;

private:
    Mesh mMesh;
    uint64_t mBuilt = ~0ull;
    const void* mBuiltFor = nullptr;
};

}  // namespace Engine
