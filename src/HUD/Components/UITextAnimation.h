#pragma once
// Shows an animated integer every frame: plain decimal in the legacy text, grouped by thousands (the current
// culture) in the rich text, there optionally as one sprite tag per character.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Text.h"

namespace Tarvik {

class UITextAnimation : public Engine::MonoBehaviour {
public:
    static constexpr const char* kSpriteFormat = "<sprite name=\"{0}\"/>";

    void Start() override;
    void Update() override;
    // The rich text's contents for `value`.
    std::string RichText(int32_t value) const;

    bool useSprite = false;
    int32_t num = 0;
    Engine::Ref<Engine::Text> mText;
    Engine::Ref<Engine::RichTextLabel> mTmpText;
};

}  // namespace Tarvik
