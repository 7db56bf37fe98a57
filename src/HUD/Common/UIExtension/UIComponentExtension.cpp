/*
 * Lets several script callbacks share one control event by routing them through the UIExtensionCb
 * on the control's object. The first registration adds that component and hooks a single native
 * listener; later ones find the component and just extend its list. Removal takes a callback out
 * of the list and leaves the native listener in place. The tween and clip functions are thin
 * forwards that do nothing, or return null, for a null target.
 */
#include "HUD/Common/UIExtension/UIComponentExtension.h"

#include "HUD/Common/UIExtension/UIExtensionCb.h"
#include "platform/anim/Animation.h"
#include "platform/anim/TweenAnimation.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/skeleton/SkeletonGraphic.h"
#include "platform/ui/Button.h"

using namespace Engine;
using namespace Engine::Lua;

namespace {

// The object's container; `hook` attaches a new one to the control's event.
template <class Hook>
UIExtensionCb* Container(Component* control, Hook&& hook) {
    // An existing container means no new hook: a second listener would make each event run the
    // whole list twice.
    if (auto* cb = control->GetComponent<UIExtensionCb>()) return cb;
    auto* cb = control->gameObject()->AddComponent<UIExtensionCb>();
    // The listener holds a Ref, not a raw pointer, and checks it at each event, so a null one
    // turns the event into a no-op.
    hook(Ref<UIExtensionCb>(cb));
    return cb;
}

}  // namespace

bool UIComponentExtension::UIExtensionCbParamValid(const LuaFunction& luaFun, const LuaTable& self) {
    return !luaFun.IsNil() && !self.IsNil();
}

void UIComponentExtension::OnClick(Button* button, const LuaFunction& luaFun, const LuaTable& self) {
    if (!UIExtensionCbParamValid(luaFun, self)) {
        Debug::LogError("OnClick参数不能为空");
        return;
    }
    if (!button) return;
    Container(button, [button](Ref<UIExtensionCb> cb) {
        button->onClick.AddListener([cb] {
            if (UIExtensionCb* c = cb.get()) c->Invoke({});
        });
    })->Add(self, luaFun);
}

void UIComponentExtension::RemoveClick(Button* button, const LuaFunction& luaFun, const LuaTable& self) {
    if (!UIExtensionCbParamValid(luaFun, self)) {
        Debug::LogError("OnClick参数不能为空");
        return;
    }
    if (!button) return;
    if (auto* cb = button->GetComponent<UIExtensionCb>()) cb->Remove(self, luaFun);
}

void UIComponentExtension::AddComplete(SkeletonGraphic* sg, const LuaTable& self, const LuaFunction& luaFun) {
    if (!UIExtensionCbParamValid(luaFun, self)) {
        Debug::LogError("SkeletonGraphic.AddComplete参数不能为空");
        return;
    }
    if (!sg) return;
    // The hook below attaches to the animation state, so a graphic that has none yet is
    // initialized first.
    if (!sg->state()) sg->Initialize(false);
    Container(sg, [sg](Ref<UIExtensionCb> cb) {
        AnimationState* st = sg->state();
        if (!st) return;
        // Complete holds one callable, so the earlier handler is captured and called first; plain
        // assignment would drop it.
        auto previous = st->Complete;
        st->Complete = [previous, cb](TrackEntry& e) {
            if (previous) previous(e);
            // The entry is wrapped for the Lua state current at completion time, not at
            // registration. Without one, just the earlier handler runs.
            LuaState* lua = LuaState::Current();
            if (UIExtensionCb* c = cb.get(); c && lua) c->Invoke({MakeRef(*lua, &e)});
        };
    })->Add(self, luaFun);
}

void UIComponentExtension::RemoveComplete(SkeletonGraphic* sg, const LuaTable& self, const LuaFunction& luaFun) {
    if (!UIExtensionCbParamValid(luaFun, self)) {
        Debug::LogError("SkeletonGraphic.RemoveComplete参数不能为空");
        return;
    }
    if (!sg) return;
    if (auto* cb = sg->GetComponent<UIExtensionCb>()) cb->Remove(self, luaFun);
}

void UIComponentExtension::ChangeValues(TweenAnimation* dt, Vector4 newStartValue, Vector4 newEndValue, float newDuration) {
    if (dt) dt->ChangeValues(newStartValue, newEndValue, newDuration);
}

void UIComponentExtension::ChangeStartValue(TweenAnimation* dt, Vector4 newStartValue, float newDuration) {
    if (dt) dt->ChangeStartValue(newStartValue, newDuration);
}

void UIComponentExtension::ChangeEndValue(TweenAnimation* dt, Vector4 newEndValue, bool snapStartValue) {
    if (dt) dt->ChangeEndValue(newEndValue, snapStartValue);
}

AnimationClipState* UIComponentExtension::GetAnimationState(Animation* animation, const std::string& animationName) {
    if (!animation || animationName.empty()) return nullptr;
    return animation->GetState(animationName);
}
