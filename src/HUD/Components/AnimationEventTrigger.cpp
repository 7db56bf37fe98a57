/*
 * Puts one event on an animation clip at start and forwards it to a script function when it fires.
 */
#include "AnimationEventTrigger.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "platform/anim/Animation.h"

using namespace Engine;

namespace {

bool Approximately(float a, float b) {
    const float scale = std::max(std::fabs(a), std::fabs(b));
    // The tiny floor lets two zero times match, since the comparison is strict and their scale is
    // 0.
    return std::fabs(b - a) < std::max(1e-6f * scale, std::numeric_limits<float>::denorm_min() * 8);
}

}  // namespace

bool AnimationEventTrigger::IsValid() const { return luaScript && clip && !funcName.empty(); }

void AnimationEventTrigger::Start() {
    if (!clip && anim) clip = anim->clip();
    mEvent.functionName = kEventName;
    mEvent.time = triggeTime;
    if (!IsValid()) return;
    // Another trigger may already have added this event to a shared clip.
    for (const AnimationEvent& e : clip->events())
        if (e.functionName == kEventName && Approximately(e.time, triggeTime)) return;
    clip->AddEvent(mEvent);
}

void AnimationEventTrigger::OnAnimEventTrigger() {
    if (IsValid()) luaScript->CallLua(funcName);
}
