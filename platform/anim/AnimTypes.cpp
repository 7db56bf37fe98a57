/*
 * Fills the reflection registry for the animation layer: enums with their numbers, classes with
 * fields and methods by name, and the factories that turn packaged bytes into clips and
 * controllers. Everything runs inside one call_once block. The registered names matter at run time
 * as well, because clip curves find the fields they write, and clip events the methods they call,
 * through this registry.
 */
#include "platform/anim/AnimTypes.h"

#include <mutex>

#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/anim/ParticleSystemRenderer.h"
#include "platform/anim/TweenAnimation.h"
#include "platform/assets/Asset.h"
#include "platform/assets/AssetResolver.h"
#include "platform/package/AssetFactories.h"
#include "platform/core/TypeInfo.h"
#include "platform/ui/UITypes.h"

namespace Engine {

// Callers may call this freely: the first call does the work and later ones return at once. It is
// a friend of Animation, which lets it take the addresses of private members such as mClip.
void RegisterAnimTypes() {
    // A concurrent caller waits here until the first one has finished, so nobody sees a
    // half-filled registry. If the block throws, the flag stays unset and the next call runs it
    // again from the top.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterUITypes();
        // The numbers must match the enum. The In, Out and InOut forms of one curve lie 10 apart:
        // InQuad is 7, OutQuad 17 and InOutQuad 27.
        TypeInfo::RegisterEnum<Ease>(
            "Engine.Ease",
            {{"Linear", 0},      {"InBack", 1},      {"InBounce", 2},      {"InCirc", 3},      {"InCubic", 4},
             {"InElastic", 5},   {"InExpo", 6},      {"InQuad", 7},        {"InQuart", 8},     {"InQuint", 9},
             {"InSine", 10},     {"OutBack", 11},    {"OutBounce", 12},    {"OutCirc", 13},    {"OutCubic", 14},
             {"OutElastic", 15}, {"OutExpo", 16},    {"OutQuad", 17},      {"OutQuart", 18},   {"OutQuint", 19},
             {"OutSine", 20},    {"InOutBack", 21},  {"InOutBounce", 22},  {"InOutCirc", 23},  {"InOutCubic", 24},
             {"InOutElastic", 25}, {"InOutExpo", 26}, {"InOutQuad", 27},   {"InOutQuart", 28}, {"InOutQuint", 29},
             {"InOutSine", 30}});
        TypeInfo::RegisterEnum<LoopType>("Engine.LoopType", {{"Restart", 0}, {"Yoyo", 1}});
        TypeInfo::RegisterEnum<TweenKind>("Engine.TweenKind",
                                          {{"Move", 0}, {"LocalMove", 1}, {"Scale", 2}, {"LocalRotate", 3},
                                           {"AnchorPos", 4}, {"Color", 5}, {"Fade", 6}, {"Fill", 7}});
        // These values have gaps (there is no 3, 5, 6 or 7), so WrapMode cannot be walked with a
        // counter the way PublishAnim walks Ease.
        TypeInfo::RegisterEnum<WrapMode>(
            "Engine.WrapMode", {{"Default", 0}, {"Once", 1}, {"Loop", 2}, {"PingPong", 4}, {"ClampForever", 8}});
        // No fields are listed: a clip's content comes from the JSON factory below. The type
        // itself must be known, since the controller factory asks the resolver for it.
        TypeInfo::Register<AnimationClip, Asset>("Engine.AnimationClip");
        // Play and Stop are overloaded, so the casts choose the forms without a parameter. Being
        // registered, they can also be called by a clip event whose functionName is "Stop", for
        // example.
        TypeInfo::Register<Animation, MonoBehaviour>("Engine.Animation")
            .Field("clip", &Animation::mClip)
            .Field("clips", &Animation::mClips)
            .Field("playAutomatically", &Animation::mPlayAutomatically)
            .Field("wrapMode", &Animation::mWrapMode)
            .Method("Play", static_cast<bool (Animation::*)()>(&Animation::Play))
            .Method("Stop", static_cast<void (Animation::*)()>(&Animation::Stop));
        TypeInfo::Register<AnimatorController, Asset>("Engine.AnimatorController");
        TypeInfo::Register<Animator, MonoBehaviour>("Engine.Animator")
            .Field("runtimeAnimatorController", &Animator::mController)
            .Field("speed", &Animator::mSpeed)
            .Method("Rebind", &Animator::Rebind)
            .Method("SetTrigger", &Animator::SetTrigger);
        using Package::AssetFactories;
        using Package::AssetSource;
        // An empty list together with the text in error reports a clip that did not parse. The
        // asset's name serves as the clip's fallback name and as the prefix of the message.
        AssetFactories::Register("AnimationClip", [](AssetSource& s, std::string& error) {
            std::vector<std::unique_ptr<Object>> out;
            if (auto clip = AnimationClip::FromJson(s.bytes, s.name, &error)) out.push_back(std::move(clip));
            return out;
        });
        // A controller's clips are asset keys of its own package.
        AssetFactories::Register("AnimatorController", [](AssetSource& s, std::string& error) {
            // Gives null when there is no resolver, the key finds nothing or the asset is not a
            // clip; FromJson decides what that means. It refers to s, so it must not be kept
            // beyond this factory call.
            auto resolve = [&s](const std::string& key) -> AnimationClip* {
                // The resolver's own message is dropped; the caller sees only what FromJson puts
                // into error.
                std::string ignored;
                return s.resolver ? dynamic_cast<AnimationClip*>(
                                        s.resolver->ResolveAsset(key, *TypeInfo::Get<AnimationClip>(), ignored))
                                  : nullptr;
            };
            std::vector<std::unique_ptr<Object>> out;
            if (auto c = AnimatorController::FromJson(s.bytes, s.name, resolve, &error)) out.push_back(std::move(c));
            return out;
        });
        // The strings are the lookup keys. A member can be renamed freely, but changing a string
        // cuts off templates, curves and events that use it.
        TypeInfo::Register<TweenAnimation, MonoBehaviour>("Engine.TweenAnimation")
            .Field("target", &TweenAnimation::mTarget)
            .Field("kind", &TweenAnimation::mKind)
            .Field("endValue", &TweenAnimation::mEndValue)
            .Field("duration", &TweenAnimation::mDuration)
            .Field("ease", &TweenAnimation::mEase)
            .Field("delay", &TweenAnimation::mDelay)
            .Field("loops", &TweenAnimation::mLoops)
            .Field("loopType", &TweenAnimation::mLoopType)
            .Field("id", &TweenAnimation::mId)
            .Field("autoPlay", &TweenAnimation::mAutoPlay)
            .Method("Play", &TweenAnimation::Play)
            .Method("Pause", &TweenAnimation::Pause)
            .Method("Restart", &TweenAnimation::Restart)
            .Method("Complete", &TweenAnimation::Complete);
        using Main = ParticleSystem::MainModule;
        TypeInfo::Register<Main>("Engine.ParticleSystem.MainModule")
            .Field("duration", &Main::duration)
            .Field("loop", &Main::loop)
            .Field("startDelay", &Main::startDelay)
            .Field("startLifetime", &Main::startLifetime)
            .Field("startSpeed", &Main::startSpeed)
            .Field("startSize", &Main::startSize)
            .Field("startColor", &Main::startColor)
            .Field("maxParticles", &Main::maxParticles)
            .Field("playOnAwake", &Main::playOnAwake);
        using Emission = ParticleSystem::EmissionModule;
        TypeInfo::Register<Emission>("Engine.ParticleSystem.EmissionModule")
            .Field("enabled", &Emission::enabled)
            .Field("rateOverTime", &Emission::rateOverTime);
        using Shape = ParticleSystem::ShapeModule;
        TypeInfo::Register<Shape>("Engine.ParticleSystem.ShapeModule")
            .Field("enabled", &Shape::enabled)
            .Field("angle", &Shape::angle);
        // A clip curve on "main.duration" has no effect: after the dot, WriteField accepts only
        // vector or colour part letters.
        TypeInfo::Register<ParticleSystem, Behaviour>("Engine.ParticleSystem")
            .Field("main", &ParticleSystem::mMain)
            .Field("emission", &ParticleSystem::mEmission)
            .Field("shape", &ParticleSystem::mShape)
            .Field("randomSeed", &ParticleSystem::randomSeed);
        TypeInfo::Register<ParticleSystemRenderer, Renderer>("Engine.ParticleSystemRenderer");
    });
}

}  // namespace Engine
