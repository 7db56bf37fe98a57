/*
 * Forwards pointer events to the script component first and to the native event second. A press is
 * copied on pointer down and timed in Update, and its remaining copy tells OnPointerClick whether
 * a long press has fired.
 */
#include "HUD/Common/UI/Clickable.h"

#include "HUD/Common/UI/CallLuaHandler.h"
#include "platform/core/Time.h"

using namespace Engine;

void Clickable::OnPointerDown(PointerEventData& e) {
    CallLuaHandler::SafeCall(lua.get(), "OnPointerDown", &e);
    onDown.Invoke(&e);
    if (!usePress) return;
    mPressEventData = e;
    mCurDownTime = Time::realtimeSinceStartup();
    mIsCheckPress = true;
}

void Clickable::Update() {
    if (!mIsCheckPress || Time::realtimeSinceStartup() - mCurDownTime <= pressTime) return;
    mIsCheckPress = false;
    PointerEventData e = *mPressEventData;
    mPressEventData.reset();
    CallLuaHandler::SafeCall(lua.get(), "OnPress", &e);
    onPress.Invoke(&e);
}

void Clickable::OnPointerUp(PointerEventData& e) {
    CallLuaHandler::SafeCall(lua.get(), "OnPointerUp", &e);
    onUp.Invoke(&e);
    if (useDouble) {
        const float now = Time::realtimeSinceStartup();
        // Measured between releases: with an interval of 0.2, releases at 1.00 and 1.15 make a
        // double click.
        if (now - mLastDownTime < dobleInterval) {
            CallLuaHandler::SafeCall(lua.get(), "OnDoubleClick", &e);
            on2Click.Invoke(&e);
        }
        mLastDownTime = now;
    }
    // Stops the timer but keeps mPressEventData, so the click after a short press still passes.
    if (usePress) mIsCheckPress = false;
}

void Clickable::OnPointerClick(PointerEventData& e) {
    if (usePress && !mPressEventData) return;  // the long press took this click
    CallLuaHandler::SafeCall(lua.get(), "OnPointerClick", &e);
    onClick.Invoke(&e);
}

void Clickable::OnDeselect(BaseEventData& e) {
    CallLuaHandler::SafeCall(lua.get(), "OnDeselect", &e);
    onDeselect.Invoke(&e);
}
