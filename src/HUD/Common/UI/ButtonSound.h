#pragma once
// Plays a click sound on every click of the button on its object.
#include <string>

#include "platform/core/Component.h"

namespace Engine {
class Button;
}

class ButtonSound : public Engine::MonoBehaviour {
public:
    std::string soundName = "Default_Button_M";
    bool isPlaySound = true;
    Engine::Ref<Engine::Button> mBtn;

    void OnClick();
    void Awake() override;
    void OnDestroy() override;

private:
    int mListener = -1;
};
