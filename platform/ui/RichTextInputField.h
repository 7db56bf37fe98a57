#pragma once
// A text entry over a rich-text label: selecting it focuses it (the native keyboard is the shell's), losing
// the selection ends the edit.
#include <string>

#include "platform/core/PersistentEvent.h"
#include "platform/ui/Selectable.h"

namespace Engine {

class RichTextLabel;

class RichTextInputField : public Selectable, public IPointerClickHandler {
public:
    const std::string& text() const { return mText; }
    // Raises onValueChanged when it changed and `sendCallback`.
    void SetText(std::string v, bool sendCallback = true);
    RichTextLabel* textComponent() const;
    void SetTextComponent(RichTextLabel* t);
    bool isFocused() const { return mFocused; }
    void ActivateInputField();
    // Ends the edit: onEndEdit when it was focused.
    void DeactivateInputField();

    void OnPointerClick(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void OnDisable() override;

    PersistentEvent<std::string> onValueChanged, onEndEdit, onSelect, onDeselect;

private:
    friend void RegisterUITypes();
    std::string mText;
    Ref<RichTextLabel> mTextComponent;
    bool mFocused = false;
};

}  // namespace Engine
