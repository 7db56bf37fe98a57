#pragma once
// Keeps an object only in some distribution channels: listed, it takes `isOn`; not listed, it is hidden.
#include <vector>

#include "BaseFrame/Common/AppEnums.h"
#include "platform/core/Component.h"

class ChannelSwitch : public Engine::MonoBehaviour {
public:
    std::vector<Tarvik::EAppChannel> channel;
    bool isOn = true;

    void Awake() override;
};
