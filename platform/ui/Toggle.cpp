/*
 * Flips toggles and keeps at most one on in an active group. Clicks and setters go through
 * SetIsOn, which asks the group whether switching off is allowed and, when switching on, has
 * NotifyToggleOn turn the others off through their own SetIsOn. A toggle is registered with its
 * group from OnEnable to OnDisable.
 */
#include "platform/ui/Toggle.h"

#include <algorithm>

#include "platform/ui/Graphic.h"

namespace Engine {

void Toggle::SetIsOn(bool v, bool sendCallback) {
    if (v == mIsOn) return;
    ToggleGroup* g = mGroup.get();
    // Group rules hold only while both the toggle and the group are active; otherwise the value
    // changes freely.
    const bool grouped = g && isActiveAndEnabled() && g->isActiveAndEnabled();
    mIsOn = v;
    // mIsOn must already be false here, or AnyTogglesOn would count this toggle and never refuse.
    if (grouped && !v && !g->allowSwitchOff() && !g->AnyTogglesOn()) {
        mIsOn = true;  // the group keeps one toggle on
        return;
    }
    // The others go off, with their callbacks, before this toggle raises its own event.
    if (grouped && v) g->NotifyToggleOn(this, sendCallback);
    ShowGraphic(false);
    if (sendCallback) onValueChanged.Invoke(mIsOn);
}

ToggleGroup* Toggle::group() const { return mGroup.get(); }
Graphic* Toggle::graphic() const { return mGraphic.get(); }

void Toggle::SetGroup(ToggleGroup* g) {
    if (ToggleGroup* old = mGroup.get()) old->UnregisterToggle(this);
    mGroup = Ref<ToggleGroup>(g);
    // An inactive toggle only stores the group; OnEnable registers it later. One that is already
    // on switches the others off as it joins.
    if (g && isActiveAndEnabled()) {
        g->RegisterToggle(this);
        if (mIsOn) g->NotifyToggleOn(this);
    }
}

void Toggle::SetGraphic(Graphic* g) {
    mGraphic = Ref<Graphic>(g);
    ShowGraphic(true);
}

void Toggle::ShowGraphic(bool instant) {
    if (Graphic* g = mGraphic.get()) g->CrossFadeAlpha(mIsOn ? 1.f : 0.f, instant ? 0.f : 0.1f, true);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!mIsOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = mGroup.get()) {
        g->RegisterToggle(this);
        if (mIsOn && g->isActiveAndEnabled()) g->NotifyToggleOn(this);
    }
    ShowGraphic(true);
}

void Toggle::OnDisable() {
    // Once unregistered, a disabled toggle no longer counts in AnyTogglesOn even if it is on.
    if (ToggleGroup* g = mGroup.get()) g->UnregisterToggle(this);
    Selectable::OnDisable();
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(mToggles.begin(), mToggles.end(), [](const Ref<Toggle>& t) { return t && t->isOn(); });
}

void ToggleGroup::NotifyToggleOn(Toggle* on, bool sendCallback) {
    auto toggles = mToggles;  // handlers may change the group
    for (auto& r : toggles)
        if (Toggle* t = r.get(); t && t != on && t->isOn()) {
            // Lifts the rule for the length of the call, so that SetIsOn cannot refuse when `on`
            // is not itself on.
            const bool keep = mAllowSwitchOff;
            mAllowSwitchOff = true;
            t->SetIsOn(false, sendCallback);
            mAllowSwitchOff = keep;
        }
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    // Without this the last toggle on would refuse to go off.
    const bool keep = mAllowSwitchOff;
    mAllowSwitchOff = true;
    auto toggles = mToggles;
    for (auto& r : toggles)
        if (Toggle* t = r.get()) t->SetIsOn(false, sendCallback);
    mAllowSwitchOff = keep;
}

void ToggleGroup::RegisterToggle(Toggle* t) {
    // Drops dead references first; a toggle already in the list is not added twice.
    std::erase_if(mToggles, [](const Ref<Toggle>& r) { return !r; });
    if (std::find(mToggles.begin(), mToggles.end(), t) == mToggles.end()) mToggles.emplace_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
    std::erase_if(mToggles, [t](const Ref<Toggle>& r) { return !r || r == t; });
}

}  // namespace Engine
