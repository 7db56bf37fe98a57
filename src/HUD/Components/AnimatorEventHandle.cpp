/*
 * Adds events to an animator's clips at run time and routes them back to Lua. Each event carries
 * only a key; OnAniEvent looks that key up to find the script function and its text. Awake must
 * have collected the clips before registration can find one, and OnDestroy takes the events off
 * again.
 */
#include "AnimatorEventHandle.h"

#include <charconv>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "platform/anim/Animator.h"
#include "platform/core/Debug.h"

using namespace Engine;

std::string AnimatorEventHandle::EventKey(const std::string& clip, const std::string& function, float time) {
    char buf[32];
    // The shortest text fits the buffer and has no terminating zero, hence the append up to r.ptr.
    // "Run", "OnStep" and 0.5 give "Run OnStep 0.5".
    auto r = std::to_chars(buf, buf + sizeof buf, time);
    std::string key;
    key.reserve(clip.size() + function.size() + 16);
    key.append(clip).append(" ").append(function).append(" ").append(buf, r.ptr);
    return key;
}

void AnimatorEventHandle::Awake() {
    if (!mAni) return;
    for (AnimationClip* c : mAni->animationClips()) mAnimationClip.emplace_back(c);
}

void AnimatorEventHandle::RegisterAnimationEvent(const std::string& name, const std::string& luaFunName, float time,
                                                 const std::string& stringParameter) {
    if (!mAni) return;
    AnimationClip* clip = nullptr;
    // No early exit: among clips of the same name the last one wins.
    for (const auto& c : mAnimationClip)
        if (c && c->name() == name) clip = c.get();
    if (!clip) return;
    const std::string key = EventKey(name, luaFunName, time);
    // The text is not part of the key, so the same function at the same time is refused even with
    // another text.
    if (mEventParamDic.count(key)) {
        Debug::LogError("[AnimtorEventHandle][RegisterAnimationEvent] -> 请勿在同一时间添加相同的回调:" + key);
        return;
    }
    mEventParamDic[key] = {luaFunName, stringParameter};
    AnimationEvent e;
    e.functionName = kEventName;
    e.time = time > 0 ? time : clip->length();
    e.stringParameter = key;
    clip->AddEvent(std::move(e));
    mAni->Rebind();
}

void AnimatorEventHandle::OnAniEvent(std::string key) {
    auto it = mEventParamDic.find(key);
    if (it == mEventParamDic.end() || !mLua) return;
    mLua->CallLua(it->second.luaFuncName, it->second.param);
}

void AnimatorEventHandle::OnDestroy() {
    // Only this handle's events go: the clips are shared with authored events and other handles.
    for (const auto& ref : mAnimationClip) {
        AnimationClip* clip = ref.get();
        if (!clip) continue;
        std::vector<AnimationEvent> keep;
        bool changed = false;
        for (const AnimationEvent& e : clip->events()) {
            if (e.functionName == kEventName && mEventParamDic.count(e.stringParameter)) changed = true;
            else keep.push_back(e);
        }
        if (changed) clip->SetEvents(std::move(keep));
    }
    // Emptied last, because the scan above uses it to recognise the events.
    mEventParamDic.clear();
}
