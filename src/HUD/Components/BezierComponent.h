#pragma once
// Moves its object along a cubic Bezier path with an easing curve and tells its script when it arrives.
#include <string>

#include "CubicBezier.h"
#include "platform/anim/Ease.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace Tarvik {
class LuaBehaviour;
}

class BezierComponent : public Engine::MonoBehaviour {
public:
    static std::string CallLuaCompleteFuncName;

    // One segment from startPos to endPos.
    void SetPoints(Engine::Vector3 startPos, Engine::Vector3 p1, Engine::Vector3 p2, Engine::Vector3 endPos);
    // Starts a run (a run already going is left running: stop it first).
    void Play();
    // The run itself: once per frame, at the end of the frame.
    Engine::Routine DoPlay();
    // Ends the run; with bComplete, jumps to Sample(1) and sends the completion (also when idle).
    void Stop(bool bComplete);
    bool IsPlaying() const;

    void Awake() override;

    Engine::Ref<Tarvik::LuaBehaviour> lua;
    bool lockTime = false;
    float speed = 1;
    Engine::Ease ease = Engine::Ease::Linear;
    CubicBezier mBezier;
    Engine::EaseFunction mEaseFun = nullptr;
    Engine::Vector3 mStartPos{}, mEndPos{};
    Engine::Coroutine mMoveCo;

private:
    void SendComplete();
};

// Registers BezierComponent for templates.
void RegisterBezierTypes();
