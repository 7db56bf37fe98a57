// Rendered samples of AudioSource on the loopback device, with the manual clock (800 frames per 1/60 s frame).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <limits>

#include <sndfile.h>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/package/AssetFactories.h"
#include "support/AudioFixture.h"

using namespace Engine;
using namespace TestSupport;

namespace {

// Gives each test one tone clip and one source set to play it. The clip lasts one second, 48000
// frames, and the sample positions in the tests rely on that.
class AudioSourceTest : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        clip = ToneClip("tone");
        src = GameObject::Create("Speaker")->AddComponent<AudioSource>();
        src->SetClip(clip.get());
    }
    void TearDown() override {
        // The device is let go before the clip, so it is not left rendering from samples that have
        // been freed.
        audio.reset();
        clip.reset();
        AudioFixture::TearDown();
    }
    // The mix of a plain Play of the clip, rendered by a second source on its own: frames [0, n).
    double ReferenceRms(long long from, long long to) {
        auto* ref = GameObject::Create("Reference")->AddComponent<AudioSource>();
        ref->SetClip(clip.get());
        const long long start = audio->Now();
        ref->Play();
        RunFrames(static_cast<int>((to + 799) / 800));
        ref->Stop();
        return Rms(Out(start + from, start + to));
    }

    std::unique_ptr<AudioClip> clip;
    // Belongs to its GameObject, so it must not be used after that object is destroyed.
    AudioSource* src = nullptr;
};

TEST_F(AudioSourceTest, FramesRenderTheirShareOfSamplesWithTheFractionCarried) {
    RunFrames(3);
    EXPECT_EQ(audio->Now(), 2400);
    // Cutting each frame to 685 samples would give 4795 after seven frames; carrying the fraction
    // gives exactly 4800.
    RunFrames(7, 1.0 / 70);  // 685.71 frames each
    EXPECT_EQ(audio->Now(), 2400 + 4800);
    // The capture is interleaved stereo, two floats for each frame, while Now() counts frames.
    EXPECT_EQ(audio->Captured().size(), 2u * 7200);
}

TEST_F(AudioSourceTest, PlayStartsAtTheFrameBoundaryAndFollowsTheClip) {
    RunFrames(2);
    const long long onset = audio->Now();
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    RunFrames(10);
    auto out = Out(0, onset + 8000);
    EXPECT_EQ(FirstSound(out), onset);
    // Left equals right, and the mix is the clip times one constant gain.
    const auto& st = audio->Captured();
    // The gain is taken from the first sample, so the tone has to start with a nonzero value;
    // FirstSound needs that too.
    const double k = out[onset] / clip->data()[0];
    EXPECT_GT(k, 0.1);
    for (long long i = onset; i < onset + 8000; ++i) {
        ASSERT_FLOAT_EQ(st[i * 2], st[i * 2 + 1]);
        ASSERT_NEAR(out[i], k * clip->data()[i - onset], 1e-5) << i;
    }
}

// One row of the gain table: three gains and the mute flag, with the RMS expected relative to a
// plain play. The ratio is the product of the gains after each is limited, so three halves give
// 0.125, a volume of 3 counts as 1, and -2 or NaN counts as 0.
struct GainCase {
    const char* name;
    float volume, group, listener;
    bool mute;
    double ratio;
};

TEST_F(AudioSourceTest, GainsMultiplyTable) {
    // Taken before a gain is changed, as every row is divided by it. The check below keeps a
    // silent device from making the ratios meaningless.
    const double reference = ReferenceRms(0, 9600);
    ASSERT_GT(reference, 0.1);
    const GainCase cases[] = {
        {"volume 1", 1, 1, 1, false, 1.0},
        {"volume 0.5", 0.5f, 1, 1, false, 0.5},
        {"group 0.5", 1, 0.5f, 1, false, 0.5},
        {"listener 0.5", 1, 1, 0.5f, false, 0.5},
        {"all three", 0.5f, 0.5f, 0.5f, false, 0.125},
        {"volume above 1", 3, 1, 1, false, 1.0},
        {"volume below 0", -2, 1, 1, false, 0.0},
        {"volume NaN", std::numeric_limits<float>::quiet_NaN(), 1, 1, false, 0.0},
        {"mute", 1, 1, 1, true, 0.0},
    };
    AudioMixerGroup group("Effects");
    for (const GainCase& c : cases) {
        SCOPED_TRACE(c.name);
        group.SetVolume(c.group);
        AudioListener::SetVolume(c.listener);
        src->SetOutputAudioMixerGroup(&group);
        src->SetVolume(c.volume);
        src->SetMute(c.mute);
        // Each row measures its own 9600 samples from here, and the Stop below keeps its tone out
        // of the next row.
        const long long start = audio->Now();
        src->Play();
        RunFrames(12);
        src->Stop();
        // The tolerance is 1% of the expected ratio, with a floor of 0.0001 so that the silent
        // rows do not demand an exact zero: a ratio of 0.125 allows 0.00125.
        EXPECT_NEAR(Rms(Out(start, start + 9600)) / reference, c.ratio, 0.01 * std::max(c.ratio, 0.01));
    }
    // The listener volume is static and would otherwise carry over into later tests.
    AudioListener::SetVolume(1);
}

TEST_F(AudioSourceTest, GroupVolumeAppliesToWhatIsAlreadyPlaying) {
    AudioMixerGroup group("Music");
    src->SetOutputAudioMixerGroup(&group);
    src->SetLoop(true);
    src->Play();
    RunFrames(10);
    // The last 4800 samples are six of the ten frames, so the four frames right after a change
    // stay outside the window.
    const double before = Rms(Out(audio->Now() - 4800, audio->Now()));
    group.SetVolume(0.25f);
    RunFrames(10);
    EXPECT_NEAR(Rms(Out(audio->Now() - 4800, audio->Now())) / before, 0.25, 0.0025);
}

TEST_F(AudioSourceTest, StopSilencesFromThatSample) {
    src->Play();
    RunFrames(10);
    const long long stop = audio->Now();
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    RunFrames(5);
    EXPECT_GT(Peak(Out(stop - 100, stop)), 0.1f);
    // Exactly zero, not just quiet: no tail may be rendered after the stop position.
    EXPECT_EQ(Peak(Out(stop, audio->Now())), 0.f);
    // Stop also hands the device source back without waiting for another frame.
    EXPECT_EQ(audio->LiveSources(), 0);
}

TEST_F(AudioSourceTest, ALoopCrossesTheSeamWithoutAClick) {
    src->SetLoop(true);
    src->Play();
    RunFrames(90);  // 1.5 clip lengths
    auto out = Out(0, audio->Now());
    const double k = out[0] / clip->data()[0];
    // A click would be a jump between neighbouring samples larger than the tone itself ever makes.
    // The clip's own largest step, scaled by the gain, is thus the limit, with 0.1% for rounding.
    // The seam lies at sample 48000 of the 72000 rendered.
    EXPECT_LE(LargestStep(out), k * LargestStep(clip->data()) * 1.001);
    EXPECT_GT(Peak(Out(48000, 72000)), 0.1f);
    EXPECT_TRUE(src->isPlaying());
}

TEST_F(AudioSourceTest, PitchTwoDoublesTheZeroCrossings) {
    src->Play();
    RunFrames(30);
    src->Stop();
    // The same 12000 output samples are counted for both pitches, so twice the speed gives twice
    // the crossings. The tolerance of 2 covers crossings at the edges of the window.
    const int normal = ZeroCrossings(Out(0, 12000));
    const long long start = audio->Now();
    src->SetPitch(2);
    src->Play();
    RunFrames(30);
    const int doubled = ZeroCrossings(Out(start, start + 12000));
    EXPECT_NEAR(doubled, 2 * normal, 2);
}

TEST_F(AudioSourceTest, PauseAndResumeContinueTheWaveform) {
    src->Play();
    RunFrames(10);
    // Sample 8000; the resume comes at 12000. Output 12000 + j must then match clip sample 8000 +
    // j, which shows that the pause did not use up any of the clip.
    const long long paused = audio->Now();
    src->Pause();
    EXPECT_FALSE(src->isPlaying());
    RunFrames(5);
    const long long resumed = audio->Now();
    src->UnPause();
    RunFrames(10);
    EXPECT_EQ(Peak(Out(paused, resumed)), 0.f);
    auto out = Out(0, audio->Now());
    const double k = out[0] / clip->data()[0];
    // After the gap the clip goes on where it stopped.
    for (long long j = 0; j < 8000; ++j)
        ASSERT_NEAR(out[resumed + j], k * clip->data()[paused + j], 1e-5) << j;
}

TEST_F(AudioSourceTest, ADelayedStartBeginsAtTheRequestedSample) {
    RunFrames(1);
    const long long now = audio->Now();
    src->PlayDelayed(0.1234f);  // 5923.2 frames
    // A source waiting for its delayed start already counts as playing.
    EXPECT_TRUE(src->isPlaying());
    RunFrames(20);
    // The part sample is dropped: 800 + 5923 = 6723.
    EXPECT_EQ(FirstSound(Out(0, audio->Now())), now + 5923);
    src->Stop();
    const long long later = audio->Now();
    // A negative delay counts as none, so sound begins with the very next sample.
    src->PlayDelayed(-1);
    RunFrames(1);
    EXPECT_EQ(FirstSound(Out(later, audio->Now())), 0);
}

TEST_F(AudioSourceTest, AStartTimeSkipsIntoTheClip) {
    src->SetTime(0.25f);
    src->Play();
    RunFrames(10);
    auto out = Out(0, 8000);
    // 0.25 s is clip sample 12000. The check below makes sure this sample is not near zero, since
    // a gain derived from it would then be useless.
    const double k = out[0] / clip->data()[12000];
    EXPECT_NEAR(std::fabs(k), 0.6, 0.2);
    for (long long j = 0; j < 8000; ++j) ASSERT_NEAR(out[j], k * clip->data()[12000 + j], 1e-5) << j;
    EXPECT_NEAR(src->time(), (12000 + 8000) / 48000.0, 1e-4);

    src->Stop();
    const long long start = audio->Now();
    // The clip is one second long, so there is nothing left to play: the source stays silent and
    // does not report that it is playing.
    src->SetTime(1.5f);  // past the end
    src->Play();
    RunFrames(5);
    EXPECT_EQ(Peak(Out(start, audio->Now())), 0.f);
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, AFadeOutFallsMonotonicallyToSilenceAtItsEnd) {
    src->SetLoop(true);
    src->Play();
    RunFrames(5);
    const long long start = audio->Now();
    src->Fade(0, 0.5f, AudioSource::FadeEnd::Stop);
    // The fade takes 24000 samples, or 30 frames. The other ten show that the silence lasts and
    // that the source has stopped.
    RunFrames(40);
    const long long end = start + 24000;
    float last = 1;
    // Steps through the fade in windows of 10 ms. Peaks are compared because single samples of a
    // tone rise and fall even while its level drops.
    for (long long w = start; w + 480 <= end; w += 480) {
        const float p = Peak(Out(w, w + 480));
        EXPECT_LE(p, last + 1e-6f) << "window at " << w - start;
        last = p;
    }
    EXPECT_GT(Peak(Out(start, start + 480)), 0.2f);
    EXPECT_LT(Peak(Out(end - 480, end)), 0.02f);
    EXPECT_EQ(Peak(Out(end, audio->Now())), 0.f);
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, TwoOneShotsSum) {
    src->PlayOneShot(clip.get(), 1);
    RunFrames(10);
    src->Stop();
    auto one = Out(0, 8000);
    const long long start = audio->Now();
    src->PlayOneShot(clip.get(), 1);
    src->PlayOneShot(clip.get(), 1);
    RunFrames(10);
    auto two = Out(start, start + 8000);
    // Both shots start at the same sample and so are in phase: every sample doubles, with no
    // limiting in the mix.
    for (size_t j = 0; j < one.size(); ++j) ASSERT_NEAR(two[j], 2 * one[j], 1e-5) << j;
}

TEST_F(AudioSourceTest, OneShotsPlayedToTheirEndLeaveNoSourceOrBufferBehind) {
    // 0.01 s is 480 samples, shorter than one frame of 800, so each batch of 100 shots ends within
    // the frame that follows it and the device's limit on sources is not reached.
    auto blip = ToneClip("blip", 1000, 0.01);
    for (int i = 0; i < 1000; ++i) {
        src->PlayOneShot(blip.get(), 0.1f);
        if (i % 100 == 99) RunFrames(1);
    }
    // A thousand shots of one clip share a single buffer.
    EXPECT_EQ(audio->LiveBuffers(), 1);
    RunFrames(2);
    EXPECT_EQ(audio->LiveSources(), 0);
    EXPECT_FALSE(src->isPlaying());
    // The buffer is kept as long as the clip lives and is given back in the frame after the clip
    // is freed.
    blip.reset();
    RunFrames(1);
    EXPECT_EQ(audio->LiveBuffers(), 0);
}

TEST_F(AudioSourceTest, RunningOutOfSourcesRefusesThePlayWithAWarning) {
    LogCapture log;
    // No frame runs in this loop, so no shot can end and free its source before the limit is
    // reached.
    for (int i = 0; i < audio->MaxSources(); ++i) src->PlayOneShot(clip.get(), 0.001f);
    EXPECT_EQ(audio->LiveSources(), audio->MaxSources());
    src->PlayOneShot(clip.get(), 1);
    EXPECT_EQ(audio->LiveSources(), audio->MaxSources());
    EXPECT_TRUE(log.Contains("all 256 sources are playing"));
    // Ends every one-shot started through this component, not just the latest.
    src->Stop();
    EXPECT_EQ(audio->LiveSources(), 0);
}

TEST_F(AudioSourceTest, DestroyedSourcesAndFreedClipsGiveTheirALObjectsBack) {
    src->SetLoop(true);
    src->Play();
    RunFrames(1);
    EXPECT_EQ(audio->LiveSources(), 1);
    // The sound goes once a frame has run after the destroy, hence the tick before the count.
    Object::Destroy(src->gameObject());
    RunFrames(1);
    EXPECT_EQ(audio->LiveSources(), 0);

    auto* other = GameObject::Create("Other")->AddComponent<AudioSource>();
    other->SetClip(clip.get());
    other->SetLoop(true);
    other->Play();
    RunFrames(1);
    EXPECT_EQ(audio->LiveBuffers(), 1);
    // The component still has this clip set and is looping it. The next frame must drop both
    // source and buffer, and the component must then report that it is not playing.
    clip.reset();  // the clip's package unloaded it
    RunFrames(1);
    EXPECT_EQ(audio->LiveSources(), 0);
    EXPECT_EQ(audio->LiveBuffers(), 0);
    EXPECT_FALSE(other->isPlaying());
}

TEST_F(AudioSourceTest, AClipThatCannotPlayWarnsAndPlaysNothing) {
    LogCapture log;
    // 480 frames of six channels: the vector holds samples, so its size is frames times channels.
    auto surround = std::make_unique<AudioClip>("surround", 6, 48000, std::vector<float>(6 * 480, 0.5f));
    src->SetClip(surround.get());
    src->Play();
    RunFrames(2);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(Peak(Out(0, audio->Now())), 0.f);
    EXPECT_TRUE(log.Contains("audio: clip surround cannot play (6 channels"));
}

// A WAV of `channels` channels in memory.
std::string WavBytes(int channels) {
    // libsndfile writes to a real file here and the bytes are read back from it. The process id in
    // the name keeps test processes running side by side from sharing the file.
    std::string path = (std::filesystem::temp_directory_path() / ("clip-" + std::to_string(::getpid()) + ".wav")).string();
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> frames(static_cast<size_t>(480 * channels), 0.25f);
    // Counts frames, not samples: 480 frames take 480 * channels floats from the vector.
    sf_writef_float(f, frames.data(), 480);
    // Closing completes the header and flushes the data, so it has to come before the file is
    // read.
    sf_close(f);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

TEST(AudioClipLoad, CorruptAndUnsupportedClipsFailNamingTheFile) {
    // Find looks the factory up by type name, so the types must be registered first. Decoding
    // needs no audio device, hence no fixture.
    RegisterPackageAssetTypes();
    auto make = Package::AssetFactories::Find("AudioClip");
    // An empty error means that the clip must load; otherwise it is the start of the expected
    // message. The truncated case keeps 20 bytes, which ends inside the WAV header.
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {{"mono", WavBytes(1), ""},
                 {"stereo", WavBytes(2), ""},
                 {"six channels", WavBytes(6), "unsupported audio Default/Sound/x: 6 channels"},
                 {"garbage", std::string(200, 'x'), "cannot decode audio Default/Sound/x"},
                 {"truncated", WavBytes(1).substr(0, 20), "cannot decode audio Default/Sound/x"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Package::AssetSource src{"Default/Sound/x", "x", "AudioClip", c.bytes, nullptr};
        std::string error;
        auto objects = make(src, error);
        EXPECT_EQ(objects.empty(), *c.error != 0);
        // rfind from position 0 tests for a prefix, so any detail the decoder adds after it is
        // accepted.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

}  // namespace
