#pragma once
// A button that plays a click sound, can let the click fall through to what lies beneath it, and passes its
// visual state changes on to extra colour-tint helpers.
#include <string>
#include <vector>

#include "HUD/Common/UI/ColorTintGraphicHelper.h"
#include "platform/ui/Button.h"

class SoundButton : public Engine::Button {
public:
    std::string soundName = "Default_Button_M";
    bool isPlaySound = true;
    bool pressThrough = false;
    std::vector<Engine::Ref<ColorTintGraphicHelper>> extraColorTintGraphicHelpers;

    void OnPointerClick(Engine::PointerEventData& e) override;

protected:
    void DoStateTransition(SelectionState state, bool instant) override;
};

// SoundManager.Play(name, 1, 0, 0) when a sound manager exists and the name is set.
void PlayClickSound(bool isPlaySound, const std::string& soundName);
