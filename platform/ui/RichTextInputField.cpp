/*
 * Holds the entered text and a focus flag, and mirrors the text into the label. Selection or a
 * click focuses the field; deselection, disabling or a direct call ends the edit, and the flag
 * makes onEndEdit fire once per edit.
 */
#include "platform/ui/RichTextInputField.h"

#include "platform/ui/RichTextLabel.h"

namespace Engine {

void RichTextInputField::SetText(std::string v, bool sendCallback) {
    if (v == mText) return;
    mText = std::move(v);
    // The label is updated first, so listeners see it in step with the text.
    if (RichTextLabel* t = mTextComponent.get()) t->SetText(mText);
    if (sendCallback) onValueChanged.Invoke(mText);
}

RichTextLabel* RichTextInputField::textComponent() const { return mTextComponent.get(); }

void RichTextInputField::SetTextComponent(RichTextLabel* t) {
    mTextComponent = Ref<RichTextLabel>(t);
    // A newly attached label takes over the field's text and loses its own.
    if (t) t->SetText(mText);
}

void RichTextInputField::ActivateInputField() {
    if (isActiveAndEnabled() && IsInteractable()) mFocused = true;
}

void RichTextInputField::DeactivateInputField() {
    if (!mFocused) return;
    mFocused = false;
    onEndEdit.Invoke(mText);
}

void RichTextInputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void RichTextInputField::OnSelect(BaseEventData& e) {
    Selectable::OnSelect(e);
    ActivateInputField();
    onSelect.Invoke(mText);
}

void RichTextInputField::OnDeselect(BaseEventData& e) {
    // Ending the edit first means onEndEdit comes before onDeselect.
    DeactivateInputField();
    Selectable::OnDeselect(e);
    onDeselect.Invoke(mText);
}

void RichTextInputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

}  // namespace Engine
