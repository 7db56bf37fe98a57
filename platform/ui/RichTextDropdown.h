#pragma once
// A dropdown over rich-text labels: a click opens the option list (its template object), choosing an option
// closes it and sets the value, a cancel closes it without choosing.
#include <string>
#include <vector>

#include "platform/core/PersistentEvent.h"
#include "platform/ui/Selectable.h"

namespace Engine {

class RichTextLabel;
class RectTransform;

class RichTextDropdown : public Selectable, public IPointerClickHandler, public ICancelHandler {
public:
    std::vector<std::string> options;
    int value() const { return mValue; }
    // Clamped to the options; raises onValueChanged when it changed and `sendCallback`.
    void SetValue(int v, bool sendCallback = true);
    RichTextLabel* captionText() const;
    void SetCaptionText(RichTextLabel* t);
    RectTransform* listTemplate() const;
    void SetListTemplate(RectTransform* t);

    bool IsExpanded() const { return mExpanded; }
    void Show();
    void Hide();
    // Picks an option of the open list.
    void Choose(int index);
    void RefreshShownValue();

    void OnPointerClick(PointerEventData& e) override;
    void OnCancel(BaseEventData& e) override;

    PersistentEvent<int> onValueChanged;

protected:
    friend void RegisterUITypes();
    int mValue = 0;
    bool mExpanded = false;
    Ref<RichTextLabel> mCaptionText;
    Ref<RectTransform> mTemplate;
};

}  // namespace Engine
