#pragma once
// Where the object's notification dot sits in the scripts' dot tree.
#include <string>

#include "platform/core/Component.h"

class RedDotInfo : public Engine::MonoBehaviour {
public:
    std::string tree, parent, node;
};
