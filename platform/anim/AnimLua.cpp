/*
 * Binds the animation layer to Lua: easing and loop enums, tweens and sequences, clips, the two
 * clip-playing components and particle systems. PublishAnim is the entry point and finishes by
 * calling PublishParticles. Many entries are thin lambdas that fill in optional arguments, pick an
 * overload or turn a returned reference back into a shared pointer. A particle module is not
 * handed to a script directly: the script gets a small view that holds the system and looks the
 * module up on each access.
 */
#include "platform/anim/AnimLua.h"

#include <stdexcept>

#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/anim/Tweens.h"
#include "platform/core/Transform.h"

namespace Engine {
namespace {

// A script's view of a particle system's module: reads and writes go to the live system.
template <class M_, M_& (ParticleSystem::*Get)()>
struct ModuleView {
    using Module = M_;
    // The system can be destroyed while a script still holds the view, so the view keeps this Ref
    // and no pointer to the module itself.
    Ref<ParticleSystem> system;
    M_& m() const {
        // m() returns a reference, so there is no neutral value to give back for a destroyed
        // system; throwing is the only way out.
        if (!system) throw std::runtime_error("the particle system is destroyed");
        // Get is a template argument, so each view type is tied to one accessor at compile time
        // and needs no state beyond the Ref.
        return (system.get()->*Get)();
    }
};
using MainView = ModuleView<ParticleSystem::MainModule, &ParticleSystem::main>;
using EmissionView = ModuleView<ParticleSystem::EmissionModule, &ParticleSystem::emission>;

// Adds a read and write property for one data member of a view's module. M is deduced from the
// member pointer, so the setter takes the field's own type; the value is assigned as given, with
// no range check here.
template <class View, class M>
void ViewField(Lua::Class<View>& c, const char* name, M View::Module::*field) {
    // The closures copy the member pointer because they are called long after this function has
    // returned. Both go through m(), so reading a field of a destroyed system throws just as
    // writing does.
    c.Property(name, [field](const View& v) { return v.m().*field; }, [field](View& v, M value) { v.m().*field = value; });
}

// Publishes the particle types. Only the main and emission modules have views; the shape module is
// not offered to scripts here.
void PublishParticles(Lua::LuaState& lua) {
    using namespace Lua;
    auto main = Class<MainView>(lua, "Engine.ParticleMainModule");
    ViewField(main, "duration", &ParticleSystem::MainModule::duration);
    ViewField(main, "loop", &ParticleSystem::MainModule::loop);
    ViewField(main, "startDelay", &ParticleSystem::MainModule::startDelay);
    ViewField(main, "startLifetime", &ParticleSystem::MainModule::startLifetime);
    ViewField(main, "startSpeed", &ParticleSystem::MainModule::startSpeed);
    ViewField(main, "startSize", &ParticleSystem::MainModule::startSize);
    ViewField(main, "startColor", &ParticleSystem::MainModule::startColor);
    ViewField(main, "maxParticles", &ParticleSystem::MainModule::maxParticles);
    ViewField(main, "playOnAwake", &ParticleSystem::MainModule::playOnAwake);
    auto emission = Class<EmissionView>(lua, "Engine.ParticleEmissionModule");
    ViewField(emission, "enabled", &ParticleSystem::EmissionModule::enabled);
    ViewField(emission, "rateOverTime", &ParticleSystem::EmissionModule::rateOverTime);
    Enum<ParticleSystemStopBehavior>(lua, "Engine.ParticleSystemStopBehavior")
        .Value("StopEmittingAndClear", ParticleSystemStopBehavior::StopEmittingAndClear)
        .Value("StopEmitting", ParticleSystemStopBehavior::StopEmitting);
    // The getters receive a const system but a view must be able to write, hence the const_cast.
    // The main and emission properties get no setter: a script writes ps.main.duration = 2 through
    // the view and cannot swap a whole module.
    Class<ParticleSystem>(lua, "Engine.ParticleSystem")
        .Base<Behaviour>()
        .Property("main", [](const ParticleSystem& p) { return MainView{Ref<ParticleSystem>(const_cast<ParticleSystem*>(&p))}; })
        .Property("emission",
                  [](const ParticleSystem& p) { return EmissionView{Ref<ParticleSystem>(const_cast<ParticleSystem*>(&p))}; })
        .Property("isPlaying", &ParticleSystem::isPlaying)
        .Property("isPaused", &ParticleSystem::isPaused)
        .Property("isStopped", &ParticleSystem::isStopped)
        .Property("isEmitting", &ParticleSystem::isEmitting)
        .Property("particleCount", &ParticleSystem::particleCount)
        .Property("time", &ParticleSystem::time)
        .Method("IsAlive", &ParticleSystem::IsAlive)
        .Method("Play", [](ParticleSystem& p, std::optional<bool> children) { p.Play(children.value_or(true)); })
        .Method("Pause", [](ParticleSystem& p, std::optional<bool> children) { p.Pause(children.value_or(true)); })
        .Method("Stop", [](ParticleSystem& p, std::optional<bool> children, std::optional<ParticleSystemStopBehavior> b) {
            // Plain Stop() includes the children and uses StopEmitting; a script has to name
            // StopEmittingAndClear to get the other behaviour.
            p.Stop(children.value_or(true), b.value_or(ParticleSystemStopBehavior::StopEmitting));
        })
        .Method("Clear", [](ParticleSystem& p, std::optional<bool> children) { p.Clear(children.value_or(true)); })
        .Method("Simulate", [](ParticleSystem& p, float t, std::optional<bool> children, std::optional<bool> restart) {
            // Leaving restart out asks for a restart on every call, so a script that steps a
            // system bit by bit must pass false.
            p.Simulate(t, children.value_or(true), restart.value_or(true));
        });
}

}  // namespace

// Publishes the animation types into one Lua state. The tween setters rely on shared_from_this, so
// a tween that reaches a script must already be owned by a shared_ptr.
void PublishAnim(Lua::LuaState& lua) {
    using namespace Lua;
    // The loop needs Ease to run from 0 to kEaseCount - 1 without gaps. RegisterAnimTypes spells
    // out its own list of eases, so a new one has to be added there separately.
    auto ease = Enum<Ease>(lua, "Engine.Ease");
    for (int i = 0; i < kEaseCount; ++i) ease.Value(EaseName(static_cast<Ease>(i)), static_cast<Ease>(i));
    Enum<LoopType>(lua, "Engine.LoopType").Value("Restart", LoopType::Restart).Value("Yoyo", LoopType::Yoyo);

    // Setters return the tween, so scripts chain them: t:SetEase(e):SetDelay(1):OnComplete(f).
    Class<Tween>(lua, "Engine.Tween")
        .Method("SetEase", [](Tween& t, Ease e) { return t.SetEase(e).shared_from_this(); })
        .Method("SetDelay", [](Tween& t, float s) { return t.SetDelay(s).shared_from_this(); })
        .Method("SetLoops", [](Tween& t, int n, std::optional<LoopType> type) {
            // SetLoops(3) means three with Restart; Yoyo has to be asked for.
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
    // Base<Tween> gives sequences the tween methods as well. The builders return the sequence, so
    // s:Append(a):Join(b):AppendInterval(0.5) reads as one chain.
    Class<Sequence>(lua, "Engine.Sequence")
        .Base<Tween>()
        .Method("Append", [](Sequence& s, std::shared_ptr<Tween> t) { return s.Append(t).shared_from_this(); })
        .Method("Join", [](Sequence& s, std::shared_ptr<Tween> t) { return s.Join(t).shared_from_this(); })
        .Method("Insert", [](Sequence& s, float at, std::shared_ptr<Tween> t) { return s.Insert(at, t).shared_from_this(); })
        .Method("AppendInterval", [](Sequence& s, float d) { return s.AppendInterval(d).shared_from_this(); })
        .Method("AppendCallback",
                [](Sequence& s, std::function<void()> f) { return s.AppendCallback(std::move(f)).shared_from_this(); });
    // The factories convert their results to the base tween pointer, so the binding deals with one
    // handle type. Kill and Restart are C++ overloads on target or id; the id forms get names of
    // their own here, so a script states which one it means.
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

    // A script can create a clip by name, set its length and wrap mode and add events. No curve
    // call is bound, so a clip built this way moves nothing and serves to time its events.
    Class<AnimationClip>(lua, "Engine.AnimationClip")
        .Base<Object>()
        .Ctor<std::string>()
        .Property("length", &AnimationClip::length, &AnimationClip::SetLength)
        .Property("wrapMode", &AnimationClip::wrapMode, &AnimationClip::SetWrapMode)
        .Method("AddEvent", [](AnimationClip& c, float time, const std::string& fn, std::optional<std::string> s) {
            // The two numeric parameters are fixed at 0, so an event added by a script carries at
            // most a string, and a receiver that takes a number is called with 0.
            c.AddEvent({time, fn, s.value_or(""), 0, 0});
        });
    Enum<WrapMode>(lua, "Engine.WrapMode")
        .Value("Default", WrapMode::Default).Value("Once", WrapMode::Once).Value("Loop", WrapMode::Loop)
        .Value("PingPong", WrapMode::PingPong).Value("ClampForever", WrapMode::ClampForever);
    // Play without a name uses the default clip, and both forms return false when there is nothing
    // to play. The Stop lambda picks the overload without a name, so a script stops all states at
    // once.
    Class<Animation>(lua, "Engine.Animation")
        .Base<MonoBehaviour>()
        .Property("clip", &Animation::clip, &Animation::SetClip)
        .Method("AddClip", &Animation::AddClip)
        .Method("Play", [](Animation& a, std::optional<std::string> name) { return name ? a.Play(*name) : a.Play(); })
        .Method("Stop", [](Animation& a) { a.Stop(); })
        .Method("IsPlaying", &Animation::IsPlaying);
    // Published without members of its own, so that a script can hold a controller and assign it
    // to runtimeAnimatorController below.
    Class<AnimatorController>(lua, "Engine.AnimatorController").Base<Object>();
    Class<Animator>(lua, "Engine.Animator")
        .Base<MonoBehaviour>()
        .Property("runtimeAnimatorController", &Animator::runtimeAnimatorController,
                  &Animator::SetRuntimeAnimatorController)
        .Property("animationClips", &Animator::animationClips)
        .Property("speed", &Animator::speed, &Animator::SetSpeed)
        .Method("GetFloat", &Animator::GetFloat)
        .Method("GetBool", &Animator::GetBool)
        .Method("SetInteger", &Animator::SetInteger)
        .Method("GetInteger", &Animator::GetInteger)
        .Method("SetFloat", &Animator::SetFloat)
        .Method("SetBool", &Animator::SetBool)
        .Method("SetTrigger", &Animator::SetTrigger)
        .Method("Play", &Animator::Play)
        .Method("Rebind", &Animator::Rebind);
    PublishParticles(lua);
}

}  // namespace Engine
