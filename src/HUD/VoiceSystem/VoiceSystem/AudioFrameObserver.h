#pragma once
// The recorded-audio observer: hands each frame's bytes to the transcriber. Runs on the engine's capture thread.
#include "platform/voice/VoiceEngine.h"

namespace Tarvik {

class AudioFrameObserver : public Engine::Voice::IAudioFrameObserver {
public:
    bool OnRecordAudioFrame(const std::string& channelId, const Engine::Voice::AudioFrame& audioFrame) override;
};

}  // namespace Tarvik
