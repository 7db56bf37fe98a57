/*
 * Turns the particles of the system on the same object into one quad mesh, kept between draws and
 * rebuilt only when the system or its version changes. The matrix is written whenever a mesh is
 * returned, so moving the object costs no rebuild.
 */
#include "platform/anim/ParticleSystemRenderer.h"

#include "platform/anim/ParticleSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Shader.h"

namespace Engine {

// Shader and material are created on first use and shared by the renderers that fall back to them;
// null when the shader is not found.
Material* ParticleSystemRenderer::DefaultMaterial() const {
    static Ref<Shader> shader(Shader::Find("Sprites/Default"));
    static Material material(shader.get());
    return shader ? &material : nullptr;
}

Mesh* ParticleSystemRenderer::DrawMesh(Matrix4x4& objectToWorld) {
    const ParticleSystem* ps = GetComponent<ParticleSystem>();
    if (!ps || ps->particles().empty()) return nullptr;
    // Versions are counted per system, so another system could show the same number; the pointer
    // tells them apart.
    if (mBuilt != ps->version() || mBuiltFor != ps) {
        mBuilt = ps->version();
        mBuiltFor = ps;
        const auto& particles = ps->particles();
        std::vector<Vector3> v;
        std::vector<Vector2> uv;
        std::vector<Color> c;
        std::vector<int> tri;
        v.reserve(particles.size() * 4);
        uv.reserve(particles.size() * 4);
        c.reserve(particles.size() * 4);
        tri.reserve(particles.size() * 6);
        for (const Particle& p : particles) {
            const float h = p.size / 2;
            const int base = static_cast<int>(v.size());
            v.insert(v.end(), {p.position + Vector3{-h, -h, 0}, p.position + Vector3{-h, h, 0},
                               p.position + Vector3{h, h, 0}, p.position + Vector3{h, -h, 0}});
            uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
            c.insert(c.end(), 4, p.color);
            // The second particle has base 4 and gives 4, 5, 6 and 6, 7, 4.
            tri.insert(tri.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
        }
        mMesh.Clear();
        mMesh.SetVertices(std::move(v));
        mMesh.SetUVs(std::move(uv));
        mMesh.SetColors(std::move(c));
        mMesh.SetTriangles(std::move(tri));
    }
    objectToWorld = transform()->localToWorldMatrix();
    return &mMesh;
}

}  // namespace Engine
