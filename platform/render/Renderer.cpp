/*
 * Keeps the list of live renderers and turns each one's mesh, materials and property blocks into
 * draw calls. Materials live in two layers: shared references, and own copies that override them
 * slot by slot once material() or materials() has made them. Render() and RenderSubmesh() ask the
 * virtual DrawMesh() for a mesh and matrix, then hand Graphics a property sheet picked by
 * DrawBlock() and altered by AdjustBlock().
 */
#include "platform/render/Renderer.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Graphics.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Shader.h"

namespace Engine {

namespace {
// A function-local static is built on first use, so a renderer constructed during static
// initialization still finds the list.
std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> all;
    return all;
}
long long sNextSequence = 0;
}  // namespace

Renderer::Renderer() : mSequence(sNextSequence++) { Registry().push_back(this); }
Renderer::~Renderer() { std::erase(Registry(), this); }
// Hands out the live list: creating or destroying a renderer while iterating over it invalidates
// the iterators.
const std::vector<Renderer*>& Renderer::all() { return Registry(); }

Material* Renderer::sharedMaterial() const { return HasOwnMaterial() ? mOwnMaterials[0].get() : mSharedMaterial.get(); }

void Renderer::SetSharedMaterial(Material* m) {
    mSharedMaterial = Ref<Material>(m);
    // An own copy in slot 0 would keep hiding the new material; copies in later slots stay.
    if (!mOwnMaterials.empty()) mOwnMaterials[0].reset();
}

Material* Renderer::material() {
    if (!HasOwnMaterial()) {
        Material* shared = mSharedMaterial.get();
        if (!shared) return nullptr;
        // Grows only an empty list, since resize(1) on a longer one would destroy the copies of
        // later slots.
        if (mOwnMaterials.empty()) mOwnMaterials.resize(1);
        mOwnMaterials[0] = shared->Clone();
    }
    return mOwnMaterials[0].get();
}

// Slot 0 is always present, though it may be null, so Render() can rely on size() - 1.
std::vector<Material*> Renderer::sharedMaterials() const {
    std::vector<Material*> out{sharedMaterial()};
    for (size_t i = 0; i < mExtraMaterials.size(); ++i) {
        const size_t slot = i + 1;
        out.push_back(slot < mOwnMaterials.size() && mOwnMaterials[slot] ? mOwnMaterials[slot].get() : mExtraMaterials[i].get());
    }
    return out;
}

void Renderer::SetSharedMaterials(const std::vector<Material*>& ms) {
    mOwnMaterials.clear();
    mExtraMaterials.clear();
    mSharedMaterial = Ref<Material>(ms.empty() ? nullptr : ms[0]);
    for (size_t i = 1; i < ms.size(); ++i) mExtraMaterials.emplace_back(ms[i]);
}

std::vector<Material*> Renderer::materials() {
    material();
    mOwnMaterials.resize(mExtraMaterials.size() + 1);
    for (size_t i = 0; i < mExtraMaterials.size(); ++i)
        if (!mOwnMaterials[i + 1] && mExtraMaterials[i]) mOwnMaterials[i + 1] = mExtraMaterials[i]->Clone();
    return sharedMaterials();
}

const MaterialPropertyBlock* Renderer::DrawBlock(int materialIndex) const {
    // With blocks stored at -1 and 2, index 2 gets its own and index 0 falls back to -1; the two
    // are not merged.
    auto it = mBlocks.find(materialIndex);
    if (it == mBlocks.end()) it = mBlocks.find(-1);
    return it == mBlocks.end() ? nullptr : &it->second;
}

int Renderer::renderQueue() const {
    Material* m = sharedMaterial();
    if (!m) m = DefaultMaterial();
    return m ? m->renderQueue() : 2000;
}

bool Renderer::isVisible() const { return mEnabled && gameObject() && gameObject()->activeInHierarchy(); }

Mesh* Renderer::DrawMesh(Matrix4x4&) { return nullptr; }

void Renderer::Render(const Matrix4x4& viewProjection) {
    Matrix4x4 objectToWorld;
    Mesh* mesh = DrawMesh(objectToWorld);
    if (!mesh) return;
    const auto mats = sharedMaterials();
    for (int sub = 0; sub < mesh->subMeshCount(); ++sub) {
        // Submeshes beyond the material list reuse the last slot: with 2 materials and 4
        // submeshes, submeshes 1, 2 and 3 use slot 1.
        Material* m = mats[static_cast<size_t>(sub) < mats.size() ? static_cast<size_t>(sub) : mats.size() - 1];
        if (!m) m = DefaultMaterial();
        if (!m) continue;
        PropertySheet block;
        // Works on a copy of the sheet, so AdjustBlock() cannot change the stored block.
        if (const MaterialPropertyBlock* b = DrawBlock(sub)) block = b->sheet();
        AdjustBlock(block);
        Graphics::DrawMeshNow(*mesh, sub, objectToWorld, viewProjection, *m, 0, block.empty() ? nullptr : &block);
    }
}

void Renderer::RenderSubmesh(const Matrix4x4& viewProjection, Material& material, int submesh, int pass) {
    Matrix4x4 objectToWorld;
    Mesh* mesh = DrawMesh(objectToWorld);
    if (!mesh || submesh < 0 || submesh >= mesh->subMeshCount()) return;
    PropertySheet block;
    if (const MaterialPropertyBlock* b = DrawBlock(submesh)) block = b->sheet();
    AdjustBlock(block);
    Graphics::DrawMeshNow(*mesh, submesh, objectToWorld, viewProjection, material, pass, block.empty() ? nullptr : &block);
}

int Renderer::subMeshCount() {
    Matrix4x4 objectToWorld;
    Mesh* mesh = DrawMesh(objectToWorld);
    return mesh ? mesh->subMeshCount() : 0;
}

Mesh* MeshRenderer::DrawMesh(Matrix4x4& objectToWorld) {
    auto* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh()) return nullptr;
    objectToWorld = transform()->localToWorldMatrix();
    return filter->sharedMesh();
}

}  // namespace Engine
