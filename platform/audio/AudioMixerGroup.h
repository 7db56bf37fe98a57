#pragma once
// A named mixer group: its volume multiplies the gain of every source routed to it.
#include <cmath>
#include <string>

#include "platform/core/Object.h"

namespace Engine {

// Volumes are 0..1; NaN counts as 0.
inline float ClampVolume(float v) { return std::isnan(v) ? 0.f : v < 0 ? 0.f : v > 1 ? 1.f : v; }

class AudioMixerGroup : public Object {
public:
    explicit AudioMixerGroup(std::string name, float volume = 1.f) : Object(std::move(name)), mVolume(ClampVolume(volume)) {}
    float volume() const { return mVolume; }
    void SetVolume(float v);

private:
    float mVolume;
};

}  // namespace Engine
