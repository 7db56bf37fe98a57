/*
 * Registers the audio classes and the sound tables with TypeInfo under their "Engine." names.
 * Everything happens in one function, run once per process. Components expose either getter and
 * setter pairs or plain fields, and the two table structs, SoundEntry and SoundCategory, are
 * registered without a base type.
 */
#include "platform/audio/AudioTypes.h"

#include <mutex>

#include "platform/audio/AudioController.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/TypeInfo.h"
#include "platform/package/PackageAssets.h"

namespace Engine {

void RegisterAudioTypes() {
    static std::once_flag once;
    // Concurrent callers wait here until the first has finished, so the types are registered for
    // each of them on return. If the body throws, the flag stays unset and the next call starts
    // again from the top.
    std::call_once(once, [] {
        // These come first because the registrations below build on Object and Behaviour.
        RegisterCoreTypes();
        RegisterPackageAssetTypes();
        TypeInfo::Register<AudioMixerGroup, Object>("Engine.AudioMixerGroup");
        // Bound through setters, so a value written through the descriptor takes the same path as
        // one set from code.
        TypeInfo::Register<AudioSource, Behaviour>("Engine.AudioSource")
            .Property("clip", &AudioSource::clipRef, &AudioSource::SetClipRef, FieldFlag::Authored)
            .Property("volume", &AudioSource::volume, &AudioSource::SetVolume, FieldFlag::Authored)
            .Property("pitch", &AudioSource::pitch, &AudioSource::SetPitch, FieldFlag::Authored)
            .Property("loop", &AudioSource::loop, &AudioSource::SetLoop, FieldFlag::Authored)
            .Property("mute", &AudioSource::mute, &AudioSource::SetMute, FieldFlag::Authored);
        TypeInfo::Register<AudioListener, Behaviour>("Engine.AudioListener");
        TypeInfo::Register<SoundEntry>("Engine.SoundEntry")
            .Field("name", &SoundEntry::name)
            .Field("clip", &SoundEntry::clip)
            .Field("category", &SoundEntry::category)
            .Field("volume", &SoundEntry::volume)
            .Field("pitch", &SoundEntry::pitch)
            .Field("loop", &SoundEntry::loop);
        TypeInfo::Register<SoundCategory>("Engine.SoundCategory")
            .Field("name", &SoundCategory::name)
            .Field("volume", &SoundCategory::volume);
        TypeInfo::Register<AudioController, Behaviour>("Engine.AudioController")
            .Field("entries", &AudioController::entries)
            .Field("categories", &AudioController::categories)
            .Field("ambience", &AudioController::ambience);
    });
}

}  // namespace Engine
