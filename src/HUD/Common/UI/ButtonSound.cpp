/*
 * Hooks the button's click event to the shared click sound, using the name and switch set on this
 * component.
 */
#include "HUD/Common/UI/ButtonSound.h"

#include "HUD/Common/UI/SoundButton.h"
#include "platform/ui/Button.h"

using namespace Engine;

void ButtonSound::Awake() {
    mBtn = Ref<Button>(GetComponent<Button>());
    if (Button* b = mBtn.get()) {
        Ref<ButtonSound> self(this);
        mListener = b->onClick.AddListener([self] {
            if (ButtonSound* s = self.get()) s->OnClick();
        });
    }
}

void ButtonSound::OnDestroy() {
    // A negative id means no listener was added, as when the object has no button.
    if (Button* b = mBtn.get(); b && mListener >= 0) b->onClick.RemoveListener(mListener);
    mListener = -1;
}

void ButtonSound::OnClick() { PlayClickSound(isPlaySound, soundName); }
