/*
 * Splits the work between a base class, which finds the RenderSetMatProperty beside it and
 * registers there, and subclasses that fill a block. OnSetProperty has to write from the stored
 * fields each time, because a rebuild starts with new blocks and keeps nothing from the last one.
 * A subclass that overrides Awake has to call the base version, or it does not register itself.
 */
#pragma once
// Modules of RenderSetMatProperty: each writes its properties into the block of material index
// mOverrideMatIndex; its setters store the values and ask for a rebuild.
#include <string>

#include "platform/core/Component.h"
#include "platform/render/MaterialPropertyBlock.h"

namespace Tarvik {

class RenderSetMatProperty;

class RenderMatProperty : public Engine::MonoBehaviour {
public:
    void Awake() override;
    void OnDestroy() override;
    void Refresh();
    int GetMatIndex() const { return mOverrideMatIndex; }
    // Stores only; the module moves to the new index at the next rebuild, so follow it with
    // Refresh.
    void SetMatIndex(int index) { mOverrideMatIndex = index; }
    void OnSetMaterialProperty(Engine::MaterialPropertyBlock& block) { OnSetProperty(block); }

    int mOverrideMatIndex = 0;
    Engine::Ref<RenderSetMatProperty> mSetMatProperty;

protected:
    // Empty by default: a plain RenderMatProperty adds no values to the block.
    virtual void OnSetProperty(Engine::MaterialPropertyBlock&) {}
};

class RenderSetMatDarken : public RenderMatProperty {
public:
    void SetDarken(float d);
    float mDarken = 0;

protected:
    void OnSetProperty(Engine::MaterialPropertyBlock& block) override;
};

class RenderSetMatDiceLight : public RenderMatProperty {
public:
    void Start() override;
    void SetDirLightExposure(float d);
    void SetEnvExposure(float d);
    void SetSHExposuer(float d);
    float mDirLightExposure = 1, mEnvExposure = 0, mSHExposure = 1;

protected:
    void OnSetProperty(Engine::MaterialPropertyBlock& block) override;
};

class RenderSetMatHighLight : public RenderMatProperty {
public:
    void SetHighLightPropties(float offset, bool forward);
    float HightOffsetV() const { return mHightOffsetV; }
    bool Forward() const { return mForward; }
    float mHightOffsetV = 0;
    bool mForward = true;

protected:
    void OnSetProperty(Engine::MaterialPropertyBlock& block) override;
};

class RenderSetMatOffset : public RenderMatProperty {
public:
    void SetOffsetTile(Engine::Vector4 st);
    // Tiling in x and y, offset in z and w, as usual for _ST properties; the default changes
    // nothing.
    Engine::Vector4 mMainTexST{1, 1, 0, 0};

protected:
    void OnSetProperty(Engine::MaterialPropertyBlock& block) override;
};

class RenderSetMatTexture : public RenderMatProperty {
public:
    void SetTexture(Engine::Texture* tex, const std::string& name);
    Engine::Ref<Engine::Texture> mTex;
    std::string mTextName;
    // 0 means not looked up yet; ResolveName fills it.
    int mId = 0;

protected:
    void OnSetProperty(Engine::MaterialPropertyBlock& block) override;

private:
    void ResolveName();
    // The name that mId was looked up for.
    std::string mResolved;
};

}  // namespace Tarvik
