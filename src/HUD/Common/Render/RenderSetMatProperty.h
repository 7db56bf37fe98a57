#pragma once
// Gives one renderer its own colour, main texture and alpha through material property blocks (one per material
// index), without copying its shared materials; modules beside it add their properties to the block of the
// index they name. Every change rebuilds all blocks from the stored values.
#include <map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/package/PackageAssets.h"
#include "platform/render/MaterialPropertyBlock.h"
#include "platform/render/Renderer.h"

namespace Tarvik {

class RenderMatProperty;

class RenderSetMatProperty : public Engine::MonoBehaviour {
public:
    void Awake() override;
    void Start() override;

    void SetColor(Engine::Color color);
    void SetTexture(Engine::Texture* texture);
    void SetSprite(Engine::Sprite* sprite);
    void SetAlpha(float a);
    // A new block with the own properties only.
    Engine::MaterialPropertyBlock GetBlock() const { return GetMaterialPropertyBlock(); }
    void AddOnSetBlock(RenderMatProperty* property);
    void RemoveOnSetBlock(RenderMatProperty* property);
    void RefreshProperty() { SetRendererBlock(); }
    bool UseIndices() const { return !mMatIndices.empty(); }

    virtual int GetColorId() const;
    virtual Engine::MaterialPropertyBlock GetMaterialPropertyBlock() const;

    Engine::Ref<Engine::Renderer> mRenderer;
    Engine::Color mColor{0, 0, 0, 0};
    Engine::Ref<Engine::Sprite> mSprite;
    Engine::Ref<Engine::Texture> mTex;
    int mMatIndex = 0;
    std::vector<int> mMatIndices;
    float mAlpha = 1;
    bool mUseAlpha = false;
    std::map<int, Engine::MaterialPropertyBlock> mMatBlocks;
    std::vector<Engine::Ref<RenderMatProperty>> mMatProperties;

private:
    void SetRendererBlock();
    bool IsOwnIndex(int index) const;
    std::vector<int> mApplied;  // indices the last rebuild wrote
};

}  // namespace Tarvik
