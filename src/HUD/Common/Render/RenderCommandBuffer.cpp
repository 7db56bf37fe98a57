/*
 * Connects a group of renderers to the manager that records their shadow draws. Awake collects the
 * renderers, OnEnable and OnDisable register and unregister the caster, and the manager calls back
 * OnUpdateBuffer with the kind's shared material whenever it rebuilds. The shadow setters write to
 * that same material, so one call affects every caster of the kind.
 */
#include "RenderCommandBuffer.h"

#include "ActiveRenderers.h"
#include "EffectMaterials.h"
#include "RenderCommandBlurQuad.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshFilter.h"

using namespace Engine;


namespace Tarvik {

void RenderCommandBuffer::Awake() {
    // The group is fixed here: renderers activated or added below the object later are not picked
    // up until Awake runs again.
    mRenderers.clear();
    for (Renderer* r : Tarvik::ActiveRenderersBelow(gameObject())) mRenderers.emplace_back(r);
}

void RenderCommandBuffer::OnEnable() {
    if (auto* mgr = RenderCommandBufferMgr::Get()) mgr->AddCommandBuffer(this);
}

void RenderCommandBuffer::OnDisable() {
    if (auto* mgr = RenderCommandBufferMgr::Get()) mgr->RemoveCommandBuffer(this);
}

std::vector<Renderer*> RenderCommandBuffer::GetRenderers() const {
    std::vector<Renderer*> out;
    // Renderers destroyed since Awake have empty references and are left out.
    for (const auto& r : mRenderers)
        if (r) out.push_back(r.get());
    return out;
}

void RenderCommandBuffer::ForceUpdateBuffer() {
    if (auto* mgr = RenderCommandBufferMgr::Get()) mgr->ForceUpdateBuffer(this);
}

void RenderCommandBuffer::OnUpdateBuffer(Material* material, CommandBuffer& camBuffer) {
    for (Renderer* r : GetRenderers()) {
        auto* filter = r->GetComponent<MeshFilter>();
        // One draw for each sub-mesh, so a mesh with three is drawn with indices 0, 1 and 2; a
        // renderer without a mesh filter or mesh gets a single draw.
        if (filter && filter->sharedMesh()) {
            for (int sub = 0; sub < filter->sharedMesh()->subMeshCount(); ++sub) camBuffer.DrawRenderer(r, material, sub);
        } else {
            camBuffer.DrawRenderer(r, material);
        }
    }
}

std::unique_ptr<Material> RenderCommandBuffer::CopyOf(const char* key) {
    Material* m = EffectMaterials::Get(key);
    return m ? m->Clone() : nullptr;
}

void RenderCommandBuffer::SetShadowPropertiesOn(EBufferType type, const char* key, float offsetH, float offsetV,
                                                float alpha, float landHeight, float scaleX, float scaleZ) {
    auto* mgr = RenderCommandBufferMgr::Get();
    if (!mgr) return;
    Material* m = mgr->TryGetBufferMaterial(type);
    // Filling the empty slot here lets the values be set before any caster has been recorded,
    // since the rebuild uses the slot's material before asking a caster for one.
    if (!m) {
        auto copy = CopyOf(key);
        if (!copy) return;
        m = copy.get();
        mgr->SetBufferMaterial(type, std::move(copy));
    }
    // The second offset goes to z, not y: offsets 0.5 and 0.2 give (0.5, 0, 0.2, 1).
    m->SetVector("_Offset", {offsetH, 0, offsetV, 1});
    m->SetFloat("_Alpha", alpha);
    m->SetFloat("_LandHeight", landHeight);
    m->SetFloat("_ScaleX", scaleX);
    m->SetFloat("_ScaleZ", scaleZ);
}

void RenderBlurShadowBuffer::OnUpdateBuffer(Material* material, CommandBuffer& camBuffer) {
    // The target has to be recorded before the draws it applies to. Without a quad no target is
    // set and the draws go wherever the camera is rendering.
    if (RenderCommandBlurQuad::Get())
        if (RenderTexture* rt = RenderCommandBlurQuad::GetShadowRT()) camBuffer.SetRenderTarget(rt);
    RenderCommandBuffer::OnUpdateBuffer(material, camBuffer);
}

}  // namespace Tarvik
