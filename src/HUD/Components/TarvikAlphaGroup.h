#pragma once
// Fades the sprites, canvas renderers and rich texts beneath its object (inactive ones too) by one animated alpha,
// each from the colour it had before the first change; destroying it puts every saved colour back.
#include <map>

#include "platform/core/Component.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/RichTextLabel.h"

class TarvikAlphaGroup : public Engine::MonoBehaviour {
public:
    void Update() override;
    void OnDestroy() override;

    float alpha = 1;
    bool controlSpriteRenderer = true, controlCanvas = true, controlTmp = true;
    std::map<Engine::Ref<Engine::SpriteRenderer>, Engine::Color> mSRs;
    std::map<Engine::Ref<Engine::CanvasRenderer>, Engine::Color> mCvs;
    std::map<Engine::Ref<Engine::RichTextLabel>, Engine::Color> mTmps;
    float mPreAlpha = 1;
};
