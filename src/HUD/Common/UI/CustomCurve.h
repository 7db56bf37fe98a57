#pragma once
// Animation curves authored for scripts to read.
#include <vector>

#include "platform/anim/AnimationCurve.h"
#include "platform/core/Component.h"

class CustomCurve : public Engine::MonoBehaviour {
public:
    std::vector<Engine::AnimationCurve> curves;
};
