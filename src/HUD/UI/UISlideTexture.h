#pragma once
// Moves a raw image from its texture to a new one through a two-texture material: "_Border" runs from 0 ("_CurTex"
// shown) to 1 ("_SlideTex" shown) over the interval (the other way round in inverse mode), and the script hears
// "OnChangeStart" and "OnChangeFinish".
#include <memory>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "platform/core/Component.h"
#include "platform/render/Material.h"
#include "platform/ui/RawImage.h"

namespace Tarvik {

class UISlideTexture : public Engine::MonoBehaviour {
public:
    static constexpr const char* sBorderName = "_Border";
    static constexpr const char* sRightTexName = "_CurTex";
    static constexpr const char* sLeftTexName = "_SlideTex";

    bool inverseDir = false;
    Engine::Ref<LuaBehaviour> luaBehaviour;

    void SetSlideTexture(Engine::Texture* tex);
    void SetSlideInterval(float seconds) { mInterval = seconds; }
    float interval() const { return mInterval; }
    bool sliding() const { return mUpdateCo; }
    Engine::Material* material() const { return mMaterial.get(); }
    Engine::Texture* leftTexture() const { return mLTex.get(); }
    Engine::Texture* rightTexture() const { return mRTex.get(); }

    void Awake() override;
    void Start() override { BeginSlide(); }
    void Update() override;
    void OnDestroy() override;

private:
    void BeginSlide();
    void Step();
    void Finish();
    void Call(const char* fn);

    Engine::Ref<Engine::RawImage> mImg;
    float mInterval = 5;
    Engine::Ref<Engine::Texture> mLTex, mRTex;
    bool mUpdateCo = false;  // the slide routine runs
    float mTime = 0;
    int mSteppedFrame = -1;
    std::unique_ptr<Engine::Material> mMaterial;
    Engine::Ref<Engine::Material> mOriginal;
};

}  // namespace Tarvik
