#pragma once
// Lets scripts put events on the clips of an animator at run time, each calling a script function with a text.
#include <map>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"

namespace Engine {
class Animator;
}
namespace Tarvik {
class LuaBehaviour;
}

class AnimatorEventHandle : public Engine::MonoBehaviour {
public:
    static constexpr const char* kEventName = "OnAniEvent";

    struct AnitorCallLuaEventInfo {
        std::string luaFuncName;
        std::string param;
    };

    // time <= 0 puts the event at the clip's end (the key keeps the given time).
    void RegisterAnimationEvent(const std::string& name, const std::string& luaFunName, float time,
                                const std::string& stringParameter);
    void OnAniEvent(std::string key);
    // "clip function time", the time in its shortest text.
    static std::string EventKey(const std::string& clip, const std::string& function, float time);

    void Awake() override;
    void OnDestroy() override;

    Engine::Ref<Tarvik::LuaBehaviour> mLua;
    Engine::Ref<Engine::Animator> mAni;
    std::vector<Engine::Ref<Engine::AnimationClip>> mAnimationClip;
    std::map<std::string, AnitorCallLuaEventInfo> mEventParamDic;
};
