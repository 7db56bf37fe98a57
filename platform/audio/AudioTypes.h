#pragma once
// Type descriptors of the audio layer (AudioSource, AudioListener, AudioMixerGroup).

namespace Engine {

// Safe to call again.
void RegisterAudioTypes();

}  // namespace Engine
