#pragma once
// The rich-text label: tagged text (sprites by name among others) with a horizontal alignment.
// RtlRichTextLabel is its variant that can be forced to shape the text right to left.
#include <cstdint>
#include <string>

#include "platform/ui/Graphic.h"

namespace Engine {

enum class HorizontalAlignment : int32_t { Left = 1, Center = 2, Right = 4, Justified = 8, Flush = 16, Geometry = 32 };

class RichTextLabel : public Graphic {
public:
    const std::string& text() const { return mText; }
    void SetText(std::string t) { mText = std::move(t); }
    HorizontalAlignment horizontalAlignment() const { return mHorizontalAlignment; }
    void SetHorizontalAlignment(HorizontalAlignment a) { mHorizontalAlignment = a; }
    float fontSize() const { return mFontSize; }
    void SetFontSize(float s) { mFontSize = s; }
    bool richText() const { return mRichText; }
    void SetRichText(bool v) { mRichText = v; }
    bool isRightToLeftText() const { return mRightToLeft; }
    void SetIsRightToLeftText(bool v) { mRightToLeft = v; }

private:
    friend void RegisterUITypes();
    std::string mText;
    HorizontalAlignment mHorizontalAlignment = HorizontalAlignment::Left;
    float mFontSize = 36;
    bool mRichText = true;
    bool mRightToLeft = false;
};

class RtlRichTextLabel : public RichTextLabel {
public:
    // Forces right-to-left shaping of the whole text.
    bool forceRtl() const { return mForceRtl; }
    void SetForceRtl(bool v) { mForceRtl = v; }

private:
    friend void RegisterUITypes();
    bool mForceRtl = false;
};

}  // namespace Engine
