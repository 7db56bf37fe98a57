/*
 * Keeps the global volume outside any audio system, so a value set early is kept until
 * AudioSystem::Open applies it.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioMixerGroup.h"
#include "platform/audio/AudioSystem.h"

namespace Engine {
namespace {
float gVolume = 1.f;
}

float AudioListener::volume() { return gVolume; }

void AudioListener::SetVolume(float v) {
    gVolume = ClampVolume(v);
    if (AudioSystem* sys = AudioSystem::Current()) sys->ApplyListenerVolume(gVolume);
}

}  // namespace Engine
