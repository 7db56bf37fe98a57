/*
 * Tracks the chosen index and an open flag; Show and Hide switch the template object along with
 * the flag, while captions and events follow from SetValue. The option list is a public vector, so
 * code that edits it has to call RefreshShownValue itself for the caption to follow.
 */
#include "platform/ui/RichTextDropdown.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/ui/RichTextLabel.h"

namespace Engine {

RichTextLabel* RichTextDropdown::captionText() const { return mCaptionText.get(); }
void RichTextDropdown::SetCaptionText(RichTextLabel* t) {
    mCaptionText = Ref<RichTextLabel>(t);
    RefreshShownValue();
}
RectTransform* RichTextDropdown::listTemplate() const { return mTemplate.get(); }
void RichTextDropdown::SetListTemplate(RectTransform* t) { mTemplate = Ref<RectTransform>(t); }

void RichTextDropdown::SetValue(int v, bool sendCallback) {
    // With three options, 7 becomes 2 and -1 becomes 0. The empty list is handled apart because
    // clamp needs an upper bound not below the lower one.
    v = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    if (v == mValue) return;
    mValue = v;
    RefreshShownValue();
    if (sendCallback) onValueChanged.Invoke(mValue);
}

void RichTextDropdown::RefreshShownValue() {
    RichTextLabel* caption = mCaptionText.get();
    if (!caption) return;
    // The index can lie past the end after the options shrink; the caption is then blank.
    caption->SetText(mValue >= 0 && mValue < static_cast<int>(options.size()) ? options[mValue] : std::string());
}

void RichTextDropdown::Show() {
    if (mExpanded || !isActiveAndEnabled() || !IsInteractable()) return;
    mExpanded = true;
    if (RectTransform* t = mTemplate.get()) t->gameObject()->SetActive(true);
}

void RichTextDropdown::Hide() {
    if (!mExpanded) return;
    mExpanded = false;
    if (RectTransform* t = mTemplate.get()) t->gameObject()->SetActive(false);
}

void RichTextDropdown::Choose(int index) {
    if (!mExpanded) return;
    // Closed before the value is set, so listeners of onValueChanged already find the list closed.
    Hide();
    SetValue(index);
}

void RichTextDropdown::OnPointerClick(PointerEventData&) { Show(); }

void RichTextDropdown::OnCancel(BaseEventData&) { Hide(); }

}  // namespace Engine
