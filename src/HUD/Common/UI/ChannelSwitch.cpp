/*
 * Compares the current channel name with the listed ones on Awake and sets the object's active
 * state; an empty list hides it.
 */
#include "HUD/Common/UI/ChannelSwitch.h"

#include <string>

#include "BaseFrame/Common/AppSettings.h"
#include "platform/core/GameObject.h"

void ChannelSwitch::Awake() {
    const std::string current = Tarvik::AppSettings::GetChannel();
    for (Tarvik::EAppChannel c : channel)
        if (const char* n = Tarvik::EnumName(c); n && current == n) {
            gameObject()->SetActive(isOn);
            return;
        }
    gameObject()->SetActive(false);
}
