/*
 * Lets the base toggle handle the click, then plays the sound.
 */
#include "HUD/Common/UI/SoundToggle.h"

#include "HUD/Common/UI/SoundButton.h"

void SoundToggle::OnPointerClick(Engine::PointerEventData& e) {
    Toggle::OnPointerClick(e);
    PlayClickSound(isPlaySound, soundName);
}
