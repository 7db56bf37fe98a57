/*
 * Stores the clamped group volume and flags gains as dirty, so tracked sources recompute theirs in
 * AudioSystem::RunDue.
 */
#include "platform/audio/AudioMixerGroup.h"

#include "platform/audio/AudioSystem.h"

namespace Engine {

void AudioMixerGroup::SetVolume(float v) {
    mVolume = ClampVolume(v);
    if (AudioSystem* sys = AudioSystem::Current()) sys->MarkGainsDirty();
}

}  // namespace Engine
