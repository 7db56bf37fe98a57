/*
 * Describes the three effect components twice, once in the type registry and once as script
 * classes. The two lists are kept by hand and differ: scripts also see "mRoot" of DelayCo, and
 * reach its delayTime through accessors instead of the plain field.
 */
#include "Effects/EffectsLua.h"

#include <mutex>

#include "Effects/Delay.h"
#include "Effects/DelayCo.h"
#include "Effects/TextAnimation.h"
#include "platform/core/TypeInfo.h"
#include "platform/ui/UITypes.h"

using namespace Engine;
namespace L = Engine::Lua;

void RegisterDelayEffectTypes() {
    static std::once_flag once;
    // Later calls do nothing, so the types are registered a single time even if several callers
    // ask for them. The UI types go first because TextAnimation has a field that refers to a Text.
    std::call_once(once, [] {
        RegisterUITypes();
        TypeInfo::Register<Common::Util::Delay, MonoBehaviour>("Common.Util.Delay")
            .Field("delayTime", &Common::Util::Delay::delayTime)
            .Field("m_bFlag", &Common::Util::Delay::m_bFlag)
            .Method("DelayFunc", &Common::Util::Delay::DelayFunc)
            .Method("InvokeDelayFunc", &Common::Util::Delay::InvokeDelayFunc)
            .Method("InvokeDelayFunc1", &Common::Util::Delay::InvokeDelayFunc1)
            .Method("Stop", &Common::Util::Delay::Stop);
        TypeInfo::Register<Tarvik::DelayCo, MonoBehaviour>("Tarvik.DelayCo").Field("delayTime", &Tarvik::DelayCo::delayTime);
        TypeInfo::Register<Logic::Common::Util::TextAnimation, MonoBehaviour>("Logic.Common.Util.TextAnimation")
            .Field("text", &Logic::Common::Util::TextAnimation::text)
            .Field("num", &Logic::Common::Util::TextAnimation::num);
    });
}

void PublishDelayEffects(L::LuaState& lua) {
    using Common::Util::Delay;
    using Logic::Common::Util::TextAnimation;
    L::Class<Delay>(lua, "Common.Util.Delay")
        .Base<MonoBehaviour>()
        .Field("delayTime", &Delay::delayTime)
        .Field("m_bFlag", &Delay::m_bFlag)
        .Method("DelayFunc", &Delay::DelayFunc)
        .Method("InvokeDelayFunc", &Delay::InvokeDelayFunc)
        .Method("InvokeDelayFunc1", &Delay::InvokeDelayFunc1)
        .Method("Stop", &Delay::Stop);
    // Setting delayTime from a script must also run OnValidate, since ShowLater waits on mWaiter
    // and not on delayTime. With a plain field, changing 1 to 3 would still wait 1 second. "mRoot"
    // has a getter only and is null before Awake.
    L::Class<Tarvik::DelayCo>(lua, "Tarvik.DelayCo")
        .Base<MonoBehaviour>()
        .Property("delayTime", [](const Tarvik::DelayCo& d) { return d.delayTime; },
                  [](Tarvik::DelayCo& d, float v) {
                      d.delayTime = v;
                      d.OnValidate();
                  })
        .Property("mRoot", [](const Tarvik::DelayCo& d) { return d.mRoot.get(); });
    // The reference is unwrapped to a plain pointer for scripts and wrapped in a Ref again when
    // they assign one.
    L::Class<TextAnimation>(lua, "Logic.Common.Util.TextAnimation")
        .Base<MonoBehaviour>()
        .Field("num", &TextAnimation::num)
        .Property("text", [](const TextAnimation& t) { return t.text.get(); },
                  [](TextAnimation& t, Text* x) { t.text = Ref<Text>(x); });
}
