#pragma once
// The listener: a component marking who hears, and the global volume over every source.
#include "platform/core/Component.h"

namespace Engine {

class AudioListener : public Behaviour {
public:
    static float volume();
    // Clamped to 0..1 (NaN is 0); applies to what plays from the next sample on.
    static void SetVolume(float v);
};

}  // namespace Engine
