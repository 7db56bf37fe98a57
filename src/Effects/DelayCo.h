#pragma once
// Moves its children under a new child "Root" when it wakes; on every enable with delayTime > 0 hides "Root" and
// shows it delayTime seconds (game time) later. A disable during the wait leaves "Root" hidden until the next enable.
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace Engine {
class GameObject;
}

namespace Tarvik {

class DelayCo : public Engine::MonoBehaviour {
public:
    void Awake() override;
    void OnEnable() override;
    // The waiter follows a changed delayTime.
    void OnValidate();

    float delayTime = 1;
    Engine::WaitForSeconds mWaiter{1};
    Engine::Ref<Engine::GameObject> mRoot;

private:
    Engine::Routine ShowLater();
};

}  // namespace Tarvik
