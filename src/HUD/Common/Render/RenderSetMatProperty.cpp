/*
 * Builds one property block per material index and puts it on the renderer. The setters store a
 * value and end in SetRendererBlock, which discards the old blocks, takes the own properties from
 * GetMaterialPropertyBlock, lets the registered modules add theirs and applies the result. Start
 * does the first rebuild, so fields filled before it need no extra call.
 */
#include "RenderSetMatProperty.h"

#include <algorithm>

#include "RenderMatProperty.h"
#include "platform/core/GameObject.h"
#include "platform/render/Shader.h"

using namespace Engine;

namespace Tarvik {
namespace {

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Such a colour counts as not set. One step of 1/255 in a single channel squares to about
// 0.000015, far above the limit, so it still counts as a colour.
bool IsZero(Color c) { return c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a < 1e-10f; }

}  // namespace

void RenderSetMatProperty::Awake() {
    if (!mRenderer) mRenderer = Ref<Renderer>(GetComponent<Renderer>());
}

void RenderSetMatProperty::Start() { SetRendererBlock(); }

void RenderSetMatProperty::SetColor(Color color) {
    mColor = color;
    SetRendererBlock();
}

void RenderSetMatProperty::SetTexture(Texture* texture) {
    if (!texture) return;
    mTex = Ref<Texture>(texture);
    SetRendererBlock();
}

void RenderSetMatProperty::SetSprite(Sprite* sprite) {
    if (!sprite) return;
    mSprite = Ref<Sprite>(sprite);
    SetRendererBlock();
}

// From the first call on, _Alpha is written in each rebuild, even when it is 1.
void RenderSetMatProperty::SetAlpha(float a) {
    mUseAlpha = true;
    mAlpha = Clamp01(a);
    SetRendererBlock();
}

void RenderSetMatProperty::AddOnSetBlock(RenderMatProperty* property) {
    if (property) mMatProperties.emplace_back(property);
}

void RenderSetMatProperty::RemoveOnSetBlock(RenderMatProperty* property) {
    auto it = std::find_if(mMatProperties.begin(), mMatProperties.end(),
                           [&](const Ref<RenderMatProperty>& p) { return p.Raw() == property; });
    if (it != mMatProperties.end()) mMatProperties.erase(it);
}

int RenderSetMatProperty::GetColorId() const { return Shader::PropertyToID("_Color"); }

// A texture wins over a sprite, so a sprite set while mTex is alive is stored but not shown.
MaterialPropertyBlock RenderSetMatProperty::GetMaterialPropertyBlock() const {
    MaterialPropertyBlock b;
    if (!IsZero(mColor)) b.SetColor(GetColorId(), mColor);
    if (mTex) b.SetTexture("_MainTex", mTex.get());
    else if (mSprite && mSprite->texture()) b.SetTexture("_MainTex", mSprite->texture());
    if (mUseAlpha) b.SetFloat("_Alpha", mAlpha);
    return b;
}

bool RenderSetMatProperty::IsOwnIndex(int index) const {
    if (mMatIndices.empty()) return index == mMatIndex;
    return std::find(mMatIndices.begin(), mMatIndices.end(), index) != mMatIndices.end();
}

// With mMatIndex 0 and modules on 0 and 2, block 0 holds the own properties plus the first
// module's, block 2 only the second's. If the second module goes, mApplied still lists 2 at the
// next rebuild, and that index gets an empty block.
void RenderSetMatProperty::SetRendererBlock() {
    Renderer* r = mRenderer.get();
    if (!r) return;
    mMatBlocks.clear();
    std::erase_if(mMatProperties, [](const Ref<RenderMatProperty>& p) { return !p; });
    if (!mMatProperties.empty()) {
        // Walks a copy, so a module that adds or removes modules while writing does not invalidate
        // the loop.
        for (const auto& module : std::vector<Ref<RenderMatProperty>>(mMatProperties)) {
            if (!module) continue;
            const int index = module->GetMatIndex();
            auto it = mMatBlocks.find(index);
            if (it == mMatBlocks.end())
                it = mMatBlocks.emplace(index, IsOwnIndex(index) ? GetMaterialPropertyBlock() : MaterialPropertyBlock{}).first;
            module->OnSetMaterialProperty(it->second);
        }
        // Own indices that no module named still need their block.
        const std::vector<int> own = mMatIndices.empty() ? std::vector<int>{mMatIndex} : mMatIndices;
        for (int index : own)
            if (!mMatBlocks.count(index)) mMatBlocks.emplace(index, GetMaterialPropertyBlock());
    } else if (mMatIndex >= 0) {
        mMatBlocks.emplace(mMatIndex, GetMaterialPropertyBlock());
    }
    std::vector<int> applied;
    // Blocks under a negative index are built but not applied.
    for (const auto& [index, block] : mMatBlocks)
        if (index >= 0) {
            r->SetPropertyBlock(block, index);
            applied.push_back(index);
        }
    // Indices written before and not now lose their block.
    for (int index : mApplied)
        if (std::find(applied.begin(), applied.end(), index) == applied.end()) r->SetPropertyBlock(MaterialPropertyBlock{}, index);
    mApplied = std::move(applied);
}

}  // namespace Tarvik
