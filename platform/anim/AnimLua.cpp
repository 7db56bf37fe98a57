#include "platform/anim/AnimLua.h"

#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/anim/Tweens.h"
#include "platform/core/Transform.h"

namespace Engine {

void PublishAnim(Lua::LuaState& lua) {
    using namespace Lua;
    auto ease = Enum<Ease>(lua, "Engine.Ease");
    for (int i = 0; i < kEaseCount; ++i) ease.Value(EaseName(static_cast<Ease>(i)), static_cast<Ease>(i));
    Enum<LoopType>(lua, "Engine.LoopType").Value("Restart", LoopType::Restart).Value("Yoyo", LoopType::Yoyo);

    // Setters return the tween, so scripts chain them: t:SetEase(e):SetDelay(1):OnComplete(f).
    Class<Tween>(lua, "Engine.Tween")
        .Method("SetEase", [](Tween& t, Ease e) { return t.SetEase(e).shared_from_this(); })
        .Method("SetDelay", [](Tween& t, float s) { return t.SetDelay(s).shared_from_this(); })
        .Method("SetLoops", [](Tween& t, int n, std::optional<LoopType> type) {
            return t.SetLoops(n, type.value_or(LoopType::Restart)).shared_from_this();
        })
        .Method("SetId", [](Tween& t, const std::string& id) { return t.SetId(id).shared_from_this(); })
        .Method("SetUpdate", [](Tween& t, bool unscaled) { return t.SetUpdate(unscaled).shared_from_this(); })
        .Method("SetAutoKill", [](Tween& t, bool v) { return t.SetAutoKill(v).shared_from_this(); })
        .Method("OnComplete", [](Tween& t, std::function<void()> f) { return t.OnComplete(std::move(f)).shared_from_this(); })
        .Method("OnStepComplete",
                [](Tween& t, std::function<void()> f) { return t.OnStepComplete(std::move(f)).shared_from_this(); })
        .Method("Play", &Tween::Play)
        .Method("Pause", &Tween::Pause)
        .Method("Restart", [](Tween& t) { t.Restart(); })
        .Method("Complete", &Tween::Complete)
        .Method("Kill", [](Tween& t, std::optional<bool> complete) { t.Kill(complete.value_or(false)); })
        .Method("IsPlaying", &Tween::IsPlaying)
        .Method("IsActive", &Tween::IsActive)
        .Method("Duration", [](const Tween& t) { return t.Duration(); });
    Class<Sequence>(lua, "Engine.Sequence")
        .Base<Tween>()
        .Method("Append", [](Sequence& s, std::shared_ptr<Tween> t) { return s.Append(t).shared_from_this(); })
        .Method("Join", [](Sequence& s, std::shared_ptr<Tween> t) { return s.Join(t).shared_from_this(); })
        .Method("Insert", [](Sequence& s, float at, std::shared_ptr<Tween> t) { return s.Insert(at, t).shared_from_this(); })
        .Method("AppendInterval", [](Sequence& s, float d) { return s.AppendInterval(d).shared_from_this(); })
        .Method("AppendCallback",
                [](Sequence& s, std::function<void()> f) { return s.AppendCallback(std::move(f)).shared_from_this(); });
    Class<Tweens>(lua, "Engine.Tweens")
        .Static("NewSequence", [] { return std::static_pointer_cast<Tween>(Tweens::NewSequence()); })
        .Static("Move", [](Transform* t, Vector3 v, float d) { return TweenPtr(Tweens::Move(t, v, d)); })
        .Static("LocalMove", [](Transform* t, Vector3 v, float d) { return TweenPtr(Tweens::LocalMove(t, v, d)); })
        .Static("Scale", [](Transform* t, float s, float d) { return TweenPtr(Tweens::Scale(t, s, d)); })
        .Static("LocalRotate", [](Transform* t, Vector3 v, float d) { return TweenPtr(Tweens::LocalRotate(t, v, d)); })
        .Static("Kill", [](Object* target) { return Tweens::Kill(target); })
        .Static("KillById", [](const std::string& id) { return Tweens::Kill(id); })
        .Static("Restart", [](Object* target) { return Tweens::Restart(target); })
        .Static("RestartById", [](const std::string& id) { return Tweens::Restart(id); });

    Class<AnimationClip>(lua, "Engine.AnimationClip")
        .Base<Object>()
        .Ctor<std::string>()
        .Property("length", &AnimationClip::length, &AnimationClip::SetLength)
        .Property("wrapMode", &AnimationClip::wrapMode, &AnimationClip::SetWrapMode)
        .Method("AddEvent", [](AnimationClip& c, float time, const std::string& fn, std::optional<std::string> s) {
            c.AddEvent({time, fn, s.value_or(""), 0, 0});
        });
    Enum<WrapMode>(lua, "Engine.WrapMode")
        .Value("Default", WrapMode::Default).Value("Once", WrapMode::Once).Value("Loop", WrapMode::Loop)
        .Value("PingPong", WrapMode::PingPong).Value("ClampForever", WrapMode::ClampForever);
    Class<Animation>(lua, "Engine.Animation")
        .Base<MonoBehaviour>()
        .Property("clip", &Animation::clip, &Animation::SetClip)
        .Method("AddClip", &Animation::AddClip)
        .Method("Play", [](Animation& a, std::optional<std::string> name) { return name ? a.Play(*name) : a.Play(); })
        .Method("Stop", [](Animation& a) { a.Stop(); })
        .Method("IsPlaying", &Animation::IsPlaying);
    Class<Animator>(lua, "Engine.Animator")
        .Base<MonoBehaviour>()
        .Method("SetInteger", &Animator::SetInteger)
        .Method("GetInteger", &Animator::GetInteger)
        .Method("SetFloat", &Animator::SetFloat)
        .Method("SetBool", &Animator::SetBool)
        .Method("SetTrigger", &Animator::SetTrigger)
        .Method("Play", &Animator::Play)
        .Method("Rebind", &Animator::Rebind);
}

}  // namespace Engine
