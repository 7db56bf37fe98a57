#pragma once
// Hides its own object when it starts and shows it again delayTime seconds later; every later activation hides
// it at once (0.01 s on) and shows it delayTime after that. Scheduled calls run while the object is inactive.
#include "platform/core/Component.h"

namespace Common::Util {

class Delay : public Engine::MonoBehaviour {
public:
    void Start() override;
    void OnEnable() override;

    void DelayFunc();
    // Waits for the end of the frame, then does what InvokeDelayFunc1 does.
    void InvokeDelayFunc();
    // Schedules DelayFunc after delayTime and hides the object.
    void InvokeDelayFunc1();
    // Cancels every scheduled call and sets the flag.
    void Stop();

    float delayTime = 1;
    bool m_bFlag = false;

private:
    Engine::Routine EndOfFrameThenHide();
};

}  // namespace Common::Util
