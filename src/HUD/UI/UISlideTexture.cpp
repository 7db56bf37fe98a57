/*
 * Runs a slide as a small state machine: BeginSlide loads both textures into the material, Step
 * moves the border once per frame, and Finish puts the new texture into the resting slot and
 * empties the other. Awake must have created the material first, otherwise BeginSlide returns at
 * once.
 */
#include "HUD/UI/UISlideTexture.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/render/Shader.h"

using namespace Engine;

namespace Tarvik {

void UISlideTexture::Awake() {
    mImg = Ref<RawImage>(GetComponent<RawImage>());
    if (!mImg) return;
    mOriginal = Ref<Material>(mImg->material());
    if (mOriginal) {
        // Works on a copy, so the border and textures set here do not show up on other images that
        // share the material.
        mMaterial = mOriginal->Clone();
    } else {
        Shader* s = Shader::Find("Tarvik/Slide");
        mMaterial = std::make_unique<Material>(s ? s : Shader::ErrorShader());
    }
    mImg->SetMaterial(mMaterial.get());
}

void UISlideTexture::OnDestroy() {
    // Puts the original back before the copy is destroyed, but leaves a material that someone else
    // has assigned meanwhile.
    if (mImg && mImg->material() == mMaterial.get()) mImg->SetMaterial(mOriginal.get());
    mMaterial.reset();
}

void UISlideTexture::Call(const char* fn) {
    if (luaBehaviour) luaBehaviour->CallLua(fn);
}

void UISlideTexture::SetSlideTexture(Texture* tex) {
    (inverseDir ? mRTex : mLTex) = Ref<Texture>(tex);
    BeginSlide();
}

void UISlideTexture::BeginSlide() {
    mUpdateCo = false;
    if (!mMaterial) return;
    if (!inverseDir) {
        if (!mLTex) return;
        // With no old texture there is nothing to slide from, so the new one is shown at once.
        if (!mRTex) return Finish();
        mMaterial->SetTexture(sRightTexName, mRTex.get());
        mMaterial->SetTexture(sLeftTexName, mLTex.get());
        Call("OnChangeStart");
        mTime = 0;
    } else {
        if (!mRTex) return;
        if (!mLTex) return Finish();
        mMaterial->SetTexture(sLeftTexName, mLTex.get());
        mMaterial->SetTexture(sRightTexName, mRTex.get());
        mTime = mInterval;
    }
    mUpdateCo = true;
    mSteppedFrame = -1;
    Step();
}

void UISlideTexture::Update() {
    // BeginSlide has already stepped in its own frame; the check prevents a second advance in that
    // frame.
    if (mUpdateCo && mSteppedFrame != Time::frameCount()) Step();
}

void UISlideTexture::Step() {
    mSteppedFrame = Time::frameCount();
    mTime += inverseDir ? -Time::deltaTime() : Time::deltaTime();
    // An interval <= 0 finishes at once.
    const float border = mInterval > 0 ? std::clamp(mTime / mInterval, 0.f, 1.f) : (inverseDir ? 0.f : 1.f);
    mMaterial->SetFloat(sBorderName, border);
    if (border >= 1 && !inverseDir) Finish();
    else if (border <= 0 && inverseDir) Finish();
}

void UISlideTexture::Finish() {
    mUpdateCo = false;
    if (!inverseDir) {
        Ref<Texture> now = mLTex;
        mMaterial->SetFloat(sBorderName, 0);
        mMaterial->SetTexture(sRightTexName, now.get());
        mMaterial->SetTexture(sLeftTexName, nullptr);
        mRTex = now;
        mLTex.reset();
    } else {
        Ref<Texture> now = mRTex;
        mMaterial->SetFloat(sBorderName, 1);
        mMaterial->SetTexture(sLeftTexName, now.get());
        mMaterial->SetTexture(sRightTexName, nullptr);
        mLTex = now;
        mRTex.reset();
    }
    // Called after all state is settled, so the script can start the next slide from its handler.
    Call("OnChangeFinish");
}

}  // namespace Tarvik
