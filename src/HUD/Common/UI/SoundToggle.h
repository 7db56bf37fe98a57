#pragma once
// A toggle that plays a click sound after its own click handling.
#include <string>

#include "platform/ui/Toggle.h"

class SoundToggle : public Engine::Toggle {
public:
    std::string soundName = "Default_Button_M";
    bool isPlaySound = true;

    void OnPointerClick(Engine::PointerEventData& e) override;
};
