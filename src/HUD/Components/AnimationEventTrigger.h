#pragma once
// Adds an "OnAnimEventTrigger" event to a legacy clip and calls a script function when it fires.
#include <string>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"

namespace Engine {
class Animation;
}
namespace Tarvik {
class LuaBehaviour;
}

class AnimationEventTrigger : public Engine::MonoBehaviour {
public:
    static constexpr const char* kEventName = "OnAnimEventTrigger";

    // Script, clip and function name all set.
    bool IsValid() const;
    void Start() override;
    void OnAnimEventTrigger();

    Engine::Ref<Tarvik::LuaBehaviour> luaScript;
    Engine::Ref<Engine::Animation> anim;
    Engine::Ref<Engine::AnimationClip> clip;
    std::string funcName;
    float triggeTime = 0;
    Engine::AnimationEvent mEvent;
};
