/*
 * Moves an object along a Bezier curve in a coroutine, one step per frame, and calls a Lua
 * function on arrival. SetPoints must come before Play, since the run reads the stored end points
 * and curve. Stop cancels the run and can finish it at once.
 */
#include "BezierComponent.h"

#include <mutex>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "platform/anim/AnimTypes.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeInfo.h"

using namespace Engine;

std::string BezierComponent::CallLuaCompleteFuncName = "OnBezierComplete";

void BezierComponent::Awake() { mEaseFun = GetEaseFunction(ease); }

void BezierComponent::SetPoints(Vector3 startPos, Vector3 p1, Vector3 p2, Vector3 endPos) {
    mStartPos = startPos;
    mEndPos = endPos;
    mBezier.Clear(startPos);
    mBezier.AddContolPoints(p1, p2, endPos);
}

void BezierComponent::Play() { mMoveCo = StartCoroutine(DoPlay()); }

Routine BezierComponent::DoPlay() {
    // Covers a run without Awake; once set, the function stays even if ease changes.
    if (!mEaseFun) mEaseFun = GetEaseFunction(ease);
    const float distance = Vector3::Distance(mStartPos, mEndPos);
    // Over no distance the run ends on its first frame (a step of 1 / 0 would never arrive).
    const bool atOnce = !lockTime && !(distance > 0);
    // Uses the straight distance, not the curve's length: distance 10 at speed 5 takes about 2
    // seconds. With lockTime a run takes about 1 / speed seconds whatever the distance.
    const float step = lockTime ? 1.f : (atOnce ? 0.f : 1 / distance);
    float t = 0;
    while (t <= 1) {
        t = atOnce ? 2.f : t + step * Time::deltaTime() * speed;
        transform()->SetPosition(mBezier.Sample(mEaseFun(t)));
        co_await WaitForEndOfFrame{};
    }
    // Cleared before the script is told, so the script sees IsPlaying() as false and can start a
    // new run whose handle is kept.
    mMoveCo = Coroutine();
    SendComplete();
}

void BezierComponent::Stop(bool bComplete) {
    if (mMoveCo) {
        StopCoroutine(mMoveCo);
        mMoveCo = Coroutine();
    }
    if (bComplete) {
        transform()->SetPosition(mBezier.Sample(1));
        SendComplete();
    }
}

bool BezierComponent::IsPlaying() const { return mMoveCo.IsValid(); }

void BezierComponent::SendComplete() {
    if (auto* l = lua.get()) l->CallLua(CallLuaCompleteFuncName);
}

void RegisterBezierTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterAnimTypes();
        TypeInfo::Register<BezierComponent, MonoBehaviour>("BezierComponent")
            .Field("lua", &BezierComponent::lua)
            .Field("lockTime", &BezierComponent::lockTime)
            .Field("speed", &BezierComponent::speed)
            .Field("ease", &BezierComponent::ease);
    });
}
