#pragma once
// The plain UI text: one string laid out in its rect by a nine-way alignment.
#include <string>

#include "platform/ui/Graphic.h"
#include "platform/ui/TextAnchor.h"

namespace Engine {

class Text : public Graphic {
public:
    const std::string& text() const { return mText; }
    void SetText(std::string t) { mText = std::move(t); }
    TextAnchor alignment() const { return mAlignment; }
    void SetAlignment(TextAnchor a) { mAlignment = a; }
    int fontSize() const { return mFontSize; }
    void SetFontSize(int s) { mFontSize = s; }
    bool supportRichText() const { return mRichText; }
    void SetSupportRichText(bool v) { mRichText = v; }
    // The text reads right to left (layout only; no shaping).
    bool isRightToLeftText() const { return mRightToLeft; }
    void SetIsRightToLeftText(bool v) { mRightToLeft = v; }

private:
    friend void RegisterUITypes();
    std::string mText;
    TextAnchor mAlignment = TextAnchor::UpperLeft;
    int mFontSize = 14;
    bool mRichText = true;
    bool mRightToLeft = false;
};

}  // namespace Engine
