#pragma once
// Hides the native keyboard 0.1 s after the input field on its object loses focus.
#include "platform/core/Component.h"

namespace Engine {
class RichTextInputField;
}

class UIInputfieldHider : public Engine::MonoBehaviour {
public:
    bool mHideKeyoardOnEnter = true;
    Engine::Ref<Engine::RichTextInputField> mInput;

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Engine::Routine HideKeyboardLater();
    int mListener = -1;
};
