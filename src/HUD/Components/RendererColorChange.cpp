/*
 * Overrides the alpha of a group of renderers. Start collects them, and Update reads each
 * material's colour, replaces its alpha and hands the result to that slot's property block.
 */
#include "RendererColorChange.h"

#include "HUD/Common/Render/ActiveRenderers.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

using namespace Engine;


void RendererColorChange::Collect() {
    mRendererList.clear();
    for (Renderer* r : Tarvik::ActiveRenderersBelow(gameObject())) mRendererList.emplace_back(r);
}

void RendererColorChange::Start() {
    mPropertyBlock = MaterialPropertyBlock{};
    Collect();
}

void RendererColorChange::Update() {
    // mAlphaTemp starts at 0 and alpha at 1, so with the defaults the first Update already writes.
    if (isClear || Mathf::Approximately(alpha, mAlphaTemp)) return;
    for (const auto& r : mRendererList) {
        if (!r) continue;
        const auto mats = r->sharedMaterials();
        for (size_t i = 0; i < mats.size(); ++i) {
            Material* m = mats[i];
            if (!m || !m->HasProperty(mColorPropName)) continue;
            Color c = m->GetColor(mColorPropName);
            // The alpha is replaced, not multiplied: a material at 0.5 is drawn at 1 when alpha is
            // 1.
            c.a = alpha;
            mPropertyBlock.SetColor(mColorPropName, c);
            r->SetPropertyBlock(mPropertyBlock, static_cast<int>(i));
        }
    }
    mAlphaTemp = alpha;
}

void RendererColorChange::ReLoadRendererList() {
    Debug::Log("重新加载RendererList");
    isClear = true;
    Collect();
    isClear = false;
    Debug::Log("重新加载RendererList完毕");
}
