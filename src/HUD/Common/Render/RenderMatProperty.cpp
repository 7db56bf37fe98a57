/*
 * Turns each module's stored values into shader properties. A setter stores its value, clamped
 * where a range applies, then Refresh asks the RenderSetMatProperty on the same object to rebuild,
 * which calls back into the module's OnSetProperty. A module without that component still stores
 * its values, but Refresh then does nothing.
 */
#include "RenderMatProperty.h"

#include <algorithm>
#include <cctype>

#include "RenderSetMatProperty.h"
#include "platform/assets/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/render/Shader.h"

using namespace Engine;

namespace Tarvik {
namespace {

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

void RenderMatProperty::Awake() {
    mSetMatProperty = Ref<RenderSetMatProperty>(GetComponent<RenderSetMatProperty>());
    if (mSetMatProperty) mSetMatProperty->AddOnSetBlock(this);
}

void RenderMatProperty::OnDestroy() {
    if (mSetMatProperty) mSetMatProperty->RemoveOnSetBlock(this);
}

void RenderMatProperty::Refresh() {
    if (mSetMatProperty) mSetMatProperty->RefreshProperty();
}

void RenderSetMatDarken::SetDarken(float d) {
    mDarken = Clamp(d, 0, 1);
    Refresh();
}

// The value is inverted on its way to the shader: mDarken 0.3 is written as 0.7, and the default 0
// as 1.
void RenderSetMatDarken::OnSetProperty(MaterialPropertyBlock& block) { block.SetFloat("_Darken", 1 - mDarken); }

// Picks the exposures from the scene name up to its first dot, so BackgammonScene.x counts as
// BackgammonScene and gets 3, 0 and 4, while a name not listed gets 1, 0 and 1. Whatever the three
// fields held before is replaced.
void RenderSetMatDiceLight::Start() {
    std::string scene = SceneManager::GetActiveScene().name();
    if (auto dot = scene.find('.'); dot != std::string::npos) scene.resize(dot);
    float dir = 1, env = 0, sh = 1;
    if (scene == "BackgammonScene") dir = 3, env = 0, sh = 4;
    else if (scene == "SnakeLadderScene") dir = 5, env = 0, sh = 1;
    SetDirLightExposure(dir);
    SetEnvExposure(env);
    SetSHExposuer(sh);
}

void RenderSetMatDiceLight::SetDirLightExposure(float d) {
    mDirLightExposure = Clamp(d, 0, 10);
    Refresh();
}

void RenderSetMatDiceLight::SetEnvExposure(float d) {
    mEnvExposure = Clamp(d, 0, 10);
    Refresh();
}

void RenderSetMatDiceLight::SetSHExposuer(float d) {
    mSHExposure = Clamp(d, 0, 10);
    Refresh();
}

void RenderSetMatDiceLight::OnSetProperty(MaterialPropertyBlock& block) {
    block.SetFloat("_DirLightExposure", mDirLightExposure);
    block.SetFloat("_EnvExposure", mEnvExposure);
    block.SetFloat("_SHExposure", mSHExposure);
}

void RenderSetMatHighLight::SetHighLightPropties(float offset, bool forward) {
    mHightOffsetV = offset;
    mForward = forward;
    Refresh();
}

void RenderSetMatHighLight::OnSetProperty(MaterialPropertyBlock& block) {
    block.SetFloat("_HighLightLenV", mHightOffsetV);
    block.SetInt("_HighLightDir", mForward ? 0 : 1);
}

void RenderSetMatOffset::SetOffsetTile(Vector4 st) {
    mMainTexST = st;
    Refresh();
}

void RenderSetMatOffset::OnSetProperty(MaterialPropertyBlock& block) { block.SetVector("_MainTex_ST", mMainTexST); }

// Blank includes empty, because all_of is true for no characters. The id is looked up again only
// when the name differs from mResolved, so repeated rebuilds skip the lookup.
void RenderSetMatTexture::ResolveName() {
    const bool blank = std::all_of(mTextName.begin(), mTextName.end(), [](unsigned char c) { return std::isspace(c); });
    if (blank) mTextName = "_MainTex";
    if (mId == 0 || mResolved != mTextName) {
        mId = Shader::PropertyToID(mTextName);
        mResolved = mTextName;
    }
}

void RenderSetMatTexture::SetTexture(Texture* tex, const std::string& name) {
    if (!tex) return;
    mTex = Ref<Texture>(tex);
    mTextName = name;
    ResolveName();
    Refresh();
}

void RenderSetMatTexture::OnSetProperty(MaterialPropertyBlock& block) {
    if (!mTex) return;
    // Needed here too, since a template can set mTextName without going through SetTexture.
    ResolveName();
    block.SetTexture(mId, mTex.get());
}

}  // namespace Tarvik
