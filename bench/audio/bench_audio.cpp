// Mixing N looping sources at slightly different pitches, one second of 48 kHz stereo per iteration, in 1/60 s
// frames: through our layer (AudioSources of a sound package controller, the world's frame with the package's
// step and the audio step) and through raw OpenAL Soft loopback rendering. "x_realtime" is seconds of audio per
// second of CPU.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Resources.h"
#include "platform/audio/AudioController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/AudioTypes.h"
#include "platform/audio/SoundPackage.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "support/AudioSignals.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

constexpr int kRate = 48000;
// 48000 / 60 gives 800 sample frames with no remainder, so 60 of these blocks make exactly one
// second of audio.
constexpr int kFrame = kRate / 60;

// Source 0 plays at 1.0, source 31 at 1.031 and source 255 at 1.255, so each source has its own
// resampling step. Both benchmarks take their pitches from here, which keeps the two mixes alike.
float PitchOf(int i) { return 1.f + 0.001f * static_cast<float>(i); }

void SetConfig() {
    // The final 0 keeps a HUB_RESOURCES already set by the caller, while ALSOFT_CONF below is
    // overwritten each time. Both must be set before a device is opened, because OpenAL Soft picks
    // up its configuration from the environment.
    if (!std::getenv("HUB_RESOURCES")) ::setenv("HUB_RESOURCES", TestSupport::ResourcesDir().c_str(), 0);
    ::setenv("ALSOFT_CONF", (Resources::rootPath() / "alsoft.conf").c_str(), 1);
}

void BM_OurLayer(benchmark::State& state) {
    SetConfig();
    Debug::SetStderrEnabled(false);
    const int n = static_cast<int>(state.range(0));
    TestSupport::TempDir dir;
    World world(TestSupport::ManualOptions(dir.path()));
    RegisterAudioTypes();
    auto audio = AudioSystem::Open();
    auto clip = TestSupport::ToneClip("tone");
    GameObject* go = GameObject::Create("AudioController");
    // The object stays inactive until the entries are filled, so the controller is activated with
    // the complete list.
    go->SetActive(false);
    auto* c = go->AddComponent<AudioController>();
    for (int i = 0; i < n; ++i) c->entries.push_back({"Loop" + std::to_string(i), clip.get(), "Sound", 0.05f, PitchOf(i), true});
    go->SetActive(true);
    for (int i = 0; i < n; ++i) SoundPackage::Play("Loop" + std::to_string(i));
    // This untimed frame comes before the source count is checked and keeps start-up work out of
    // the measurement.
    world.RunFrames(1);
    // With fewer live sources the result would be the speed of a smaller mix, so the run is
    // reported as an error instead.
    if (audio->LiveSources() != n) state.SkipWithError("not every source plays");
    for (auto _ : state) world.RunFrames(60);
    // One iteration renders one second of audio, so iterations per CPU second is the real-time
    // factor: 500 iterations in 2 s of CPU give 250.
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RawOpenAL(benchmark::State& state) {
    SetConfig();
    const int n = static_cast<int>(state.range(0));
    // A loopback device has no hardware behind it and mixes only when samples are requested, so
    // rendering runs as fast as the CPU allows.
    ALCdevice* dev = alcLoopbackOpenDeviceSOFT(nullptr);
    // Key and value pairs closed by a 0. HRTF is switched off so that headphone filtering adds no
    // cost to the plain stereo mix.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                            ALC_FREQUENCY, kRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
    ALCcontext* ctx = alcCreateContext(dev, attrs);
    alcMakeContextCurrent(ctx);
    alDistanceModel(AL_NONE);
    auto clip = TestSupport::ToneClip("tone");
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // The size is in bytes, not samples. The buffer's rate equals the device's, so a source's
    // pitch alone decides its resampling step.
    alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, clip->data().data(),
                 static_cast<ALsizei>(clip->data().size() * sizeof(float)), kRate);
    std::vector<ALuint> sources(static_cast<size_t>(n));
    alGenSources(n, sources.data());
    for (int i = 0; i < n; ++i) {
        ALuint s = sources[static_cast<size_t>(i)];
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
        // Relative to the listener and left at the default position of zero, the source needs no
        // panning by direction.
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcei(s, AL_LOOPING, AL_TRUE);
        alSourcef(s, AL_PITCH, PitchOf(i));
        alSourcef(s, AL_GAIN, 0.05f);
        alSourcePlay(s);
    }
    // Interleaved stereo: 800 frames of two floats, 1600 values, overwritten by each render call.
    std::vector<float> out(static_cast<size_t>(kFrame) * 2);
    for (auto _ : state)
        for (int f = 0; f < 60; ++f) alcRenderSamplesSOFT(dev, out.data(), kFrame);
    benchmark::DoNotOptimize(out.data());
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Sources go before the buffer, since OpenAL refuses to delete a buffer still attached to a
    // source. Likewise the context is released and destroyed before its device is closed.
    alDeleteSources(n, sources.data());
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(ctx);
    alcCloseDevice(dev);
}

}  // namespace

BENCHMARK(BM_OurLayer)->Arg(1)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOpenAL)->Arg(1)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
