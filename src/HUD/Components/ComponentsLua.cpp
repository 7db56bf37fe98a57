/*
 * Describes the component classes twice: once to the engine's type information and once to a Lua
 * state. RegisterComponentsTypes does its work a single time per process, while PublishComponents
 * has no such guard and fills whichever state it is given. The two lists are separate and differ
 * on purpose of use: event handler methods appear only in the type information, and many script
 * calls only in the Lua part. A field wanted on both sides therefore has to be added in both
 * functions.
 */
#include "ComponentsLua.h"

#include "AnimationEventTrigger.h"
#include "AnimatorEventHandle.h"
#include "BezierComponent.h"
#include "SkeletonUtil.h"
#include "platform/skeleton/SkeletonTypes.h"
#include <mutex>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "platform/anim/AnimLua.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/core/TypeInfo.h"

using namespace Engine;
using namespace Engine::Lua;

void RegisterComponentsTypes() {
    static std::once_flag once;
    // Concurrent callers wait here until the first has finished. If the registration throws, the
    // flag stays unset and the next call runs it again.
    std::call_once(once, [] {
        RegisterBezierTypes();
        RegisterSkeletonTypes();
        TypeInfo::Register<SkeletonController, MonoBehaviour>("SkeletonController")
            .Field("Animations", &SkeletonController::Animations);
        // The handler is registered under the class's own kEventName constant, so the registered
        // name follows that constant if it changes.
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
    // Runs ahead of the classes below, whose anim and clip properties pass Animation and
    // AnimationClip pointers to and from scripts.
    PublishAnim(lua);
    // The constructor without arguments starts the path at the origin, the other at the given
    // point. Either way the path holds a single point and can't be sampled until AddContolPoints
    // has added a segment.
    Class<CubicBezier>(lua, "CubicBezier")
        .Ctor<>()
        .Ctor<Vector3>()
        .Method("Clear", &CubicBezier::Clear)
        .Method("AddContolPoints", &CubicBezier::AddContolPoints)
        .Method("GetPoint", &CubicBezier::GetPoint)
        .Method("GetPointCount", &CubicBezier::GetPointCount)
        .Method("Sample", &CubicBezier::Sample)
        .Method("CacluatePathPoints", &CubicBezier::CacluatePathPoints);

    // The lua member is a held reference, so it goes through a getter and setter that exchange
    // plain pointers, while the plain values are bound directly. CallLuaCompleteFuncName is
    // static: a script that changes it changes it for all BezierComponent objects.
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

    // Scripts get only the registration call; mLua and mAni are in the type information but are
    // not published here.
    Class<AnimatorEventHandle>(lua, "AnimatorEventHandle")
        .Base<MonoBehaviour>()
        .Method("RegisterAnimationEvent", &AnimatorEventHandle::RegisterAnimationEvent);
    // The three object references are properties for the same reason as lua in BezierComponent.
    // OnAnimEventTrigger is not published, so scripts can set up the trigger but have no binding
    // here to fire it.
    Class<AnimationEventTrigger>(lua, "AnimationEventTrigger")
        .Base<MonoBehaviour>()
        .Field("funcName", &AnimationEventTrigger::funcName)
        .Field("triggeTime", &AnimationEventTrigger::triggeTime)
        .Property("luaScript", [](const AnimationEventTrigger& t) { return t.luaScript.get(); },
                  [](AnimationEventTrigger& t, Tarvik::LuaBehaviour* l) { t.luaScript = l; })
        .Property("anim", [](const AnimationEventTrigger& t) { return t.anim.get(); },
                  [](AnimationEventTrigger& t, Animation* a) { t.anim = a; })
        .Property("clip", [](const AnimationEventTrigger& t) { return t.clip.get(); },
                  [](AnimationEventTrigger& t, AnimationClip* c) { t.clip = c; });

    // Needs the UI classes published first.
    Class<SkeletonDataAsset>(lua, "Engine.Skeleton.SkeletonDataAsset")
        .Base<Object>()
        .Field("scale", &SkeletonDataAsset::scale)
        .Field("defaultMix", &SkeletonDataAsset::defaultMix);
    Class<SkeletonGraphic>(lua, "Engine.Skeleton.SkeletonGraphic")
        .Base<Graphic>()
        .Field("startingAnimation", &SkeletonGraphic::startingAnimation)
        .Field("startingLoop", &SkeletonGraphic::startingLoop)
        .Method("Initialize", &SkeletonGraphic::Initialize)
        .Property("IsValid", &SkeletonGraphic::IsValid);
    // Scripts create this object themselves and fill it in before handing it to the SkeletonUtil
    // functions below.
    Class<SkeletonParam>(lua, "SkeletonParam")
        .Ctor<>()
        .Field("pathSkeleton", &SkeletonParam::pathSkeleton)
        .Field("matSuffix", &SkeletonParam::matSuffix)
        .Field("scale", &SkeletonParam::scale)
        .Field("defaultMix", &SkeletonParam::defaultMix);
    // No constructor and no setters are given, so through these bindings a script can only poll an
    // operation it was handed.
    Class<AsyncLoadSkeletonOperation>(lua, "AsyncLoadSkeletonOperation")
        .Property("keepWaiting", &AsyncLoadSkeletonOperation::keepWaiting)
        .Property("mFinished", &AsyncLoadSkeletonOperation::mFinished)
        .Property("assetObject", &AsyncLoadSkeletonOperation::assetObject);
    // Scripts hand their own parameter objects; the builds take copies, the placing overload changes the caller's.
    auto copy = [](SkeletonParam* p) { return p ? std::make_shared<SkeletonParam>(*p) : nullptr; };
    // A null parameter object is passed on as a null shared pointer, not as a default one. Because
    // the others work on a copy, a script may reuse or change its object after the call without
    // affecting a build in progress. CreateSkeletonGraphic is bound twice under one name, with one
    // argument or with five.
    Class<SkeletonUtil>(lua, "SkeletonUtil")
        .Static("BuildSkeletonDataAsset", [copy](SkeletonParam* p) { return SkeletonUtil::BuildSkeletonDataAsset(copy(p)); })
        .Static("BuildSkeletonDataAssetAsync",
                [copy](SkeletonParam* p) { return SkeletonUtil::BuildSkeletonDataAssetAsync(copy(p)); })
        .Static("LoadSkeletonDataAssetAsync",
                [copy](SkeletonParam* p) { return SkeletonUtil::LoadSkeletonDataAssetAsync(copy(p)); })
        .Static("CreateSkeletonGraphic", [copy](SkeletonParam* p) { return SkeletonUtil::CreateSkeletonGraphic(copy(p)); })
        .Static("CreateSkeletonGraphic",
                [copy](const std::string& path, float scale, Transform* parent, const std::string& name,
                       SkeletonParam* p) {
                    // Must come before copy(p), so that the copy carries the new path too. With
                    // path "a" and pathSkeleton "b", both the caller's object and the copy end up
                    // with "a"; with an empty path both keep "b".
                    if (p && !path.empty()) p->pathSkeleton = path;
                    return SkeletonUtil::CreateSkeletonGraphic(path, scale, parent, name, copy(p));
                });
    // Animations is listed here as well as in the type information, so a rename has to reach both
    // places.
    Class<SkeletonController>(lua, "SkeletonController")
        .Base<MonoBehaviour>()
        .Field("Animations", &SkeletonController::Animations);
}
