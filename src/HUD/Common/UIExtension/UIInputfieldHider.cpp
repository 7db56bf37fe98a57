/*
 * Listens for the input field losing focus and, after a short coroutine delay, asks the native
 * bridge to hide the keyboard.
 */
#include "HUD/Common/UIExtension/UIInputfieldHider.h"

#include "BaseFrame/Common/NativeHelper.h"
#include "platform/ui/RichTextInputField.h"

using namespace Engine;

void UIInputfieldHider::Awake() {
    mInput = Ref<RichTextInputField>(GetComponent<RichTextInputField>());
    RichTextInputField* input = mInput.get();
    // The flag is read just once. When it is false no listener is added and mListener stays -1,
    // which OnDestroy takes as nothing to remove.
    if (!input || !mHideKeyoardOnEnter) return;
    Ref<UIInputfieldHider> self(this);
    mListener = input->onDeselect.AddListener([self](const std::string&) {
        if (UIInputfieldHider* h = self.get(); h && h->isActiveAndEnabled()) h->StartCoroutine(h->HideKeyboardLater());
    });
}

Routine UIInputfieldHider::HideKeyboardLater() {
    co_await WaitForSeconds{0.1f};
    if (Tarvik::NativeHelper* bridge = Tarvik::NativeHelper::Get()) bridge->HideKeyboard();
}

// Disabling ends editing too, so the field does not stay active.
void UIInputfieldHider::OnDisable() {
    if (RichTextInputField* input = mInput.get()) input->DeactivateInputField();
}

void UIInputfieldHider::OnDestroy() {
    if (RichTextInputField* input = mInput.get(); input && mListener >= 0) input->onDeselect.RemoveListener(mListener);
    mListener = -1;
}
