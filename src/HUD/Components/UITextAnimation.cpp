/*
 * Writes num into whichever of the two text components Start found, on every Update and whether or
 * not num changed. Whoever drives num therefore needs no setter or notification.
 */
#include "HUD/Components/UITextAnimation.h"

#include "platform/core/Culture.h"
#include "platform/core/GameObject.h"

namespace Tarvik {

using namespace Engine;

void UITextAnimation::Start() {
    mText = Ref<Text>(GetComponent<Text>());
    mTmpText = Ref<RichTextLabel>(GetComponent<RichTextLabel>());
}

std::string UITextAnimation::RichText(int32_t value) const {
    const std::string n0 = CultureInfo::CurrentCulture().FormatN0(value);
    if (!useSprite) return n0;
    const std::string format = kSpriteFormat;
    const size_t at = format.find("{0}");
    std::string out;
    // One tag per character; a multi-byte separator stays one character.
    for (size_t i = 0; i < n0.size();) {
        // The lead byte of a UTF-8 sequence gives its length: 0xE2 starts three bytes, and
        // anything below 0xC0 counts as one.
        size_t len = 1;
        const auto c = static_cast<unsigned char>(n0[i]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        // at + 3 skips the placeholder {0}; "1,234" becomes five tags, the comma included.
        out += format.substr(0, at) + n0.substr(i, len) + format.substr(at + 3);
        i += len;
    }
    return out;
}

void UITextAnimation::Update() {
    if (mText) mText->SetText(std::to_string(num));
    if (mTmpText) mTmpText->SetText(RichText(num));
}

}  // namespace Tarvik
