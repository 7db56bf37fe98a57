#include "ComponentsLua.h"

#include "AnimationEventTrigger.h"
#include "AnimatorEventHandle.h"
#include "BezierComponent.h"
#include <mutex>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/core/TypeInfo.h"

using namespace Engine;
using namespace Engine::Lua;

void RegisterComponentsTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterBezierTypes();
        TypeInfo::Register<AnimationEventTrigger, MonoBehaviour>("AnimationEventTrigger")
            .Field("luaScript", &AnimationEventTrigger::luaScript)
            .Field("anim", &AnimationEventTrigger::anim)
            .Field("clip", &AnimationEventTrigger::clip)
            .Field("funcName", &AnimationEventTrigger::funcName)
            .Field("triggeTime", &AnimationEventTrigger::triggeTime)
            .Method(AnimationEventTrigger::kEventName, &AnimationEventTrigger::OnAnimEventTrigger);
        TypeInfo::Register<AnimatorEventHandle, MonoBehaviour>("AnimatorEventHandle")
            .Field("mLua", &AnimatorEventHandle::mLua)
            .Field("mAni", &AnimatorEventHandle::mAni)
            .Method(AnimatorEventHandle::kEventName, &AnimatorEventHandle::OnAniEvent);
    });
}

void PublishComponents(LuaState& lua) {
    auto ease = Enum<Ease>(lua, "Engine.Ease");
    for (int i = 0; i < kEaseCount; ++i) ease.Value(EaseName(static_cast<Ease>(i)), static_cast<Ease>(i));

    Class<CubicBezier>(lua, "CubicBezier")
        .Ctor<>()
        .Ctor<Vector3>()
        .Method("Clear", &CubicBezier::Clear)
        .Method("AddContolPoints", &CubicBezier::AddContolPoints)
        .Method("GetPoint", &CubicBezier::GetPoint)
        .Method("GetPointCount", &CubicBezier::GetPointCount)
        .Method("Sample", &CubicBezier::Sample)
        .Method("CacluatePathPoints", &CubicBezier::CacluatePathPoints);

    Class<BezierComponent>(lua, "BezierComponent")
        .Base<MonoBehaviour>()
        .Method("SetPoints", &BezierComponent::SetPoints)
        .Method("Play", &BezierComponent::Play)
        .Method("DoPlay", &BezierComponent::DoPlay)
        .Method("Stop", &BezierComponent::Stop)
        .Method("IsPlaying", &BezierComponent::IsPlaying)
        .Property("lua", [](const BezierComponent& b) { return b.lua.get(); },
                  [](BezierComponent& b, Tarvik::LuaBehaviour* l) { b.lua = l; })
        .Field("lockTime", &BezierComponent::lockTime)
        .Field("speed", &BezierComponent::speed)
        .Field("ease", &BezierComponent::ease)
        .Field("mBezier", &BezierComponent::mBezier)
        .StaticField("CallLuaCompleteFuncName", &BezierComponent::CallLuaCompleteFuncName);

    Class<AnimatorEventHandle>(lua, "AnimatorEventHandle")
        .Base<MonoBehaviour>()
        .Method("RegisterAnimationEvent", &AnimatorEventHandle::RegisterAnimationEvent);
    Class<AnimationEventTrigger>(lua, "AnimationEventTrigger")
        .Base<MonoBehaviour>()
        .Field("funcName", &AnimationEventTrigger::funcName)
        .Field("triggeTime", &AnimationEventTrigger::triggeTime);
}
