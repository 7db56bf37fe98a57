#pragma once
// An on/off control: a click flips it; its graphic (the check mark) shows when on. In a group at most one is on,
// and unless the group allows it the last one on cannot be switched off.
#include <vector>

#include "platform/core/PersistentEvent.h"
#include "platform/ui/Selectable.h"

namespace Engine {

class Graphic;
class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    bool isOn() const { return mIsOn; }
    // Sets the value; raises onValueChanged when it changed and `sendCallback`.
    void SetIsOn(bool v, bool sendCallback = true);
    void SetIsOnWithoutNotify(bool v) { SetIsOn(v, false); }
    ToggleGroup* group() const;
    void SetGroup(ToggleGroup* g);
    Graphic* graphic() const;
    void SetGraphic(Graphic* g);

    void OnPointerClick(PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;

    PersistentEvent<bool> onValueChanged;

private:
    friend void RegisterUITypes();
    void ShowGraphic(bool instant);
    bool mIsOn = false;
    Ref<ToggleGroup> mGroup;
    Ref<Graphic> mGraphic;
};

class ToggleGroup : public MonoBehaviour {
public:
    bool allowSwitchOff() const { return mAllowSwitchOff; }
    void SetAllowSwitchOff(bool v) { mAllowSwitchOff = v; }
    bool AnyTogglesOn() const;
    // Switches every other toggle of the group off.
    void NotifyToggleOn(Toggle* t, bool sendCallback = true);
    void SetAllTogglesOff(bool sendCallback = true);
    void RegisterToggle(Toggle* t);
    void UnregisterToggle(Toggle* t);

private:
    friend void RegisterUITypes();
    bool mAllowSwitchOff = false;
    std::vector<Ref<Toggle>> mToggles;
};

}  // namespace Engine
