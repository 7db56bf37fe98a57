/*
 * Swaps the materials of renderers and skeleton graphics for clones with their own stencil
 * settings, and puts the sources back on destruction. Clones are kept in materialDic by stencil
 * ID, then by source and kind, and counted per user.
 */
#include "UIChangeEffStencil.h"

#include <cstdint>

using namespace Engine;

Material* UIChangeEffStencil::Take(Material* source, int kind, Switched& s) {
    auto& cache = materialDic[stencilID];
    materialID = static_cast<int>(reinterpret_cast<std::uintptr_t>(source) & 0x7fffffff);
    const Key key{source, kind};
    MaterialRefInfo& info = cache[key];
    // Only the first user makes the clone and writes its settings; two renderers with one source
    // share a clone with refCount 2.
    if (!info.material) {
        info.material = source->Clone();
        info.material->SetInt("_Stencil", stencilID);
        info.material->SetInt("_StencilOp", StencilOp);
        info.material->SetInt("_StencilComp", StencilComp);
        if (kind == 1) info.material->SetRenderQueue(3002);
    }
    ++info.refCount;
    s.source = Ref<Material>(source);
    // Kept with the key so that OnDestroy finds the same entry even if stencilID has changed
    // since.
    s.stencil = stencilID;
    s.key = key;
    return info.material.get();
}

void UIChangeEffStencil::Awake() {
    for (const auto& r : renderers) {
        if (!r || !r->sharedMaterial()) continue;
        Switched s{r, {}, {}, 0, {}};
        r->SetSharedMaterial(Take(r->sharedMaterial(), 0, s));
        mSwitched.push_back(s);
    }
    for (const auto& g : skeletonUiGraphics) {
        if (!g || !g->material()) continue;
        Switched s{{}, g, {}, 0, {}};
        g->SetMaterial(Take(g->material(), 1, s));
        mSwitched.push_back(s);
    }
}

void UIChangeEffStencil::OnDestroy() {
    for (Switched& s : mSwitched) {
        // The source goes back before the count drops, so the object no longer uses the clone when
        // its entry is erased.
        if (s.renderer) s.renderer->SetSharedMaterial(s.source.get());
        if (s.graphic) s.graphic->SetMaterial(s.source.get());
        auto cache = materialDic.find(s.stencil);
        if (cache == materialDic.end()) continue;
        auto it = cache->second.find(s.key);
        if (it == cache->second.end()) continue;
        if (--it->second.refCount <= 0) cache->second.erase(it);
        if (cache->second.empty()) materialDic.erase(cache);
    }
    mSwitched.clear();
}
