#pragma once
// Renderers: a drawable with shared materials (or its own copies once material() is asked for), property blocks
// per material index, and a 16-bit sorting order (clamped on write). The camera draws them by queue and order.
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Material.h"
#include "platform/render/MaterialPropertyBlock.h"

namespace Engine {

class Mesh;
class Camera;

// Clamps an order to the 16 bits the sorting keeps.
inline int ClampSortingOrder(int v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

class Renderer : public Component {
public:
    Renderer();
    ~Renderer() override;

    bool enabled() const { return mEnabled; }
    void SetEnabled(bool v) { mEnabled = v; }
    int sortingOrder() const { return mSortingOrder; }
    void SetSortingOrder(int v) { mSortingOrder = ClampSortingOrder(v); }
    int sortingLayerID() const { return mSortingLayer; }
    void SetSortingLayerID(int v) { mSortingLayer = v; }

    // The material drawn with: the own instance when there is one, else the shared material.
    Material* sharedMaterial() const;
    // Sets the shared material and drops the own instance.
    void SetSharedMaterial(Material* m);
    // The renderer's own instance, copied from the shared material on first use (null without one).
    // The renderer owns it and frees it when destroyed.
    Material* material();
    bool HasOwnMaterial() const { return !mOwnMaterials.empty() && mOwnMaterials[0] != nullptr; }
    // Every material slot (own instances where made).
    std::vector<Material*> sharedMaterials() const;
    void SetSharedMaterials(const std::vector<Material*>& ms);
    // Own instances of every slot.
    std::vector<Material*> materials();

    void SetPropertyBlock(const MaterialPropertyBlock& block) { mBlocks[-1] = block; }
    void SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex) { mBlocks[materialIndex] = block; }
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = BlockFor(-1); }
    void GetPropertyBlock(MaterialPropertyBlock& out, int materialIndex) const { out = BlockFor(materialIndex); }
    bool HasPropertyBlock() const { return !mBlocks.empty(); }
    // The block a material index draws with (its own, else the renderer's).
    const MaterialPropertyBlock* DrawBlock(int materialIndex) const;

    // Draws every submesh with its material into the bound target.
    virtual void Render(const Matrix4x4& viewProjection);
    // Draws one submesh with `material` (pass -1: every pass) and that index's property block; a submesh the mesh
    // lacks draws nothing.
    void RenderSubmesh(const Matrix4x4& viewProjection, Material& material, int submesh, int pass);
    // Submeshes of the mesh it draws (0 without one).
    int subMeshCount();
    // The renderer's queue: its first material's.
    int renderQueue() const;
    bool isVisible() const;
    // Every renderer that exists, in creation order (the hierarchy tie-break).
    static const std::vector<Renderer*>& all();
    long long sequence() const { return mSequence; }

protected:
    friend void RegisterRenderTypes();
    // The mesh to draw and its object-to-world matrix (null: nothing).
    virtual Mesh* DrawMesh(Matrix4x4& objectToWorld);
    // Stencil overrides for sprite masks (empty by default).
    virtual void AdjustBlock(PropertySheet&) const {}
    // Drawn with when a slot has no material.
    virtual Material* DefaultMaterial() const { return nullptr; }
    MaterialPropertyBlock BlockFor(int index) const {
        auto it = mBlocks.find(index);
        return it == mBlocks.end() ? MaterialPropertyBlock{} : it->second;
    }
    long long mSequence;
    bool mEnabled = true;
    int mSortingOrder = 0;
    int mSortingLayer = 0;
    Ref<Material> mSharedMaterial;
    std::vector<Ref<Material>> mExtraMaterials;  // slots 1..n
    std::vector<std::unique_ptr<Material>> mOwnMaterials;
    std::map<int, MaterialPropertyBlock> mBlocks;
};

class MeshRenderer : public Renderer {
protected:
    Mesh* DrawMesh(Matrix4x4& objectToWorld) override;
};

}  // namespace Engine
