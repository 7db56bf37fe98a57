#pragma once
// A world with the loopback audio device open and its capture on (link engine_audio).
#include <memory>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/AudioTypes.h"
#include "support/AudioSignals.h"
#include "support/EngineFixture.h"

namespace TestSupport {

class AudioFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Engine::RegisterAudioTypes();
        Engine::AudioOptions o;
        o.capture = true;
        audio = Engine::AudioSystem::Open(o);
    }
    void TearDown() override {
        audio.reset();
        EngineFixture::TearDown();
    }
    // Left channel of rendered frames [from, to), and of the last `frames` rendered.
    std::vector<float> Out(long long from, long long to) const { return Left(audio->Captured(), from, to); }
    std::vector<float> Last(long long frames) const { return Out(audio->Now() - frames, audio->Now()); }

    std::unique_ptr<Engine::AudioSystem> audio;
};

}  // namespace TestSupport
