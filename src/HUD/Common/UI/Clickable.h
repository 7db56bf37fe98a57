#pragma once
// Turns pointer events into script calls: down, up, click, deselect, and (when enabled) long presses and
// double clicks timed on real time, so the game's time scale leaves the thresholds alone.
#include <optional>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "platform/core/PersistentEvent.h"
#include "platform/ui/PointerEventData.h"

class Clickable : public Engine::MonoBehaviour,
                  public Engine::IPointerClickHandler,
                  public Engine::IPointerDownHandler,
                  public Engine::IPointerUpHandler,
                  public Engine::IDeselectHandler {
public:
    Engine::Ref<Tarvik::LuaBehaviour> lua;
    bool useDouble = false;
    float dobleInterval = 0.2f;
    bool usePress = false;
    float pressTime = 0.7f;
    Engine::PersistentEvent<Engine::PointerEventData*> onClick, onPress, on2Click, onUp, onDown;
    Engine::PersistentEvent<Engine::BaseEventData*> onDeselect;

    float mCurDownTime = 0;
    float mLastDownTime = -1e9f;  // no release yet
    bool mIsCheckPress = false;
    // The press being timed; empty once a long press fired.
    std::optional<Engine::PointerEventData> mPressEventData;

    void OnPointerClick(Engine::PointerEventData& e) override;
    void OnPointerDown(Engine::PointerEventData& e) override;
    void OnPointerUp(Engine::PointerEventData& e) override;
    void OnDeselect(Engine::BaseEventData& e) override;
    void Update() override;
};
