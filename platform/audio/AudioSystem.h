#pragma once
// The audio device of the running world: OpenAL Soft, by default on a loopback device that renders the frame's
// share of samples in the frame's audio step, so a manual clock fixes which sample is which. Voices, clip
// buffers, a capture tap of the mix and a WAV file of the whole run.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"

namespace Engine {

class AudioClip;
class AudioSource;
class World;

struct AudioOptions {
    // The machine's default output instead of the loopback device (falls back to loopback when it cannot open).
    bool outputDevice = false;
    int sampleRate = 48000;
    // Keep every rendered sample in memory (Captured()).
    bool capture = false;
    // Write the whole mix to this file as 16-bit PCM WAV (loopback only).
    std::filesystem::path wavOut;
    // The OpenAL Soft configuration (ALSOFT_CONF); empty: "alsoft.conf" of the built-in resources.
    std::filesystem::path configFile;
};

class AudioSystem {
public:
    // Opens the device for the current world and hooks its audio step. Throws when no device can be opened.
    static std::unique_ptr<AudioSystem> Open(AudioOptions options = {});
    // The open system, or null.
    static AudioSystem* Current();
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    bool IsLoopback() const { return mLoopback; }
    int SampleRate() const { return mRate; }
    // Sample frames rendered so far: the position requests made now take effect at.
    long long Now() const { return mPos; }
    // Interleaved stereo samples rendered since the last ClearCapture (capture on).
    const std::vector<float>& Captured() const { return mCapture; }
    void ClearCapture() { mCapture.clear(); }

    // AL sources and buffers alive now, and the source limit.
    int LiveSources() const { return mLiveSources; }
    int LiveBuffers() const { return static_cast<int>(mBuffers.size()); }
    int MaxSources() const { return mMaxSources; }

    // The frame's audio step: renders unscaled dt × rate sample frames (the fraction carried).
    void Step(double seconds);
    // Renders exactly n sample frames now (benchmarks, tools).
    void Render(long long frames);

    // ---- for AudioSource ----
    // A new AL source, or 0 when every source is in use (warns).
    unsigned AcquireSource();
    void ReleaseSource(unsigned source);
    // The shared AL buffer of a clip (0 for a clip that cannot play, with a warning once).
    unsigned BufferOf(AudioClip* clip);
    // A source with voices; it leaves the list once it has none.
    void Track(AudioSource* source);
    // Group or listener gains changed: sources re-apply their gain before the next sample.
    void MarkGainsDirty() { mGainsDirty = true; }
    void ApplyListenerVolume(float volume);

private:
    AudioSystem() = default;
    void RenderChunk(long long frames);
    void RunDue();
    long long NextEvent(long long limit) const;
    void SweepClips();

    struct Buffer {
        Ref<AudioClip> clip;
        unsigned id = 0;
    };

    void* mDevice = nullptr;
    void* mContext = nullptr;
    bool mLoopback = true;
    int mRate = 48000;
    int mMaxSources = 256;
    int mLiveSources = 0;
    long long mPos = 0;
    double mCarry = 0;
    bool mGainsDirty = false;
    bool mCaptureOn = false;
    int mHook = 0;
    World* mWorld = nullptr;
    unsigned long long mWorldSerial = 0;
    void* mWav = nullptr;
    std::vector<float> mScratch, mCapture;
    std::unordered_map<const AudioClip*, Buffer> mBuffers;
    std::vector<const AudioClip*> mRefused;
    std::vector<Ref<AudioSource>> mSources;
};

}  // namespace Engine
