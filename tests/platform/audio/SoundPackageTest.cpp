// The sound package over the loopback device: controllers, categories, music and ambience channels, fades.
#include <gtest/gtest.h>

#include "platform/audio/AudioController.h"
#include "platform/audio/SoundPackage.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "support/AudioFixture.h"

using namespace Engine;
using namespace TestSupport;

namespace {

// Sets up one controller with two music entries, other sounds in two categories and an entry
// without a clip. The two tones are an octave apart, so tests can tell which one is heard by
// counting zero crossings.
class SoundPackageTest : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        low = ToneClip("low", 440);
        high = ToneClip("high", 880);
        primary = Controller("AudioController", {{"Music_A", low.get(), "Music", 1, 1, true},
                                                 {"Music_B", high.get(), "Music", 1, 1, true},
                                                 {"Click", high.get(), "UI", 1, 1, false},
                                                 {"Fx", low.get(), "Sound", 1, 1, true},
                                                 {"Broken", nullptr, "Sound", 1, 1, false}},
                             {{"Music", 1}, {"Sound", 1}, {"UI", 0.5f}});
    }
    AudioController* Controller(const char* name, std::vector<SoundEntry> entries, std::vector<SoundCategory> cats) {
        GameObject* go = GameObject::Create(name);
        // The object stays inactive while the component is filled in. Activating it is what brings
        // the controller into use, so entries and categories must be complete by then.
        go->SetActive(false);
        auto* c = go->AddComponent<AudioController>();
        c->entries = std::move(entries);
        c->categories = std::move(cats);
        go->SetActive(true);
        return c;
    }
    // As members these are destroyed after TearDown, so they outlast the controllers whose entries
    // point at them.
    std::unique_ptr<AudioClip> low, high;
    AudioController* primary = nullptr;
};

TEST_F(SoundPackageTest, MusicReplacesMusic) {
    ASSERT_EQ(SoundPackage::Primary(), primary);
    ASSERT_NE(SoundPackage::PlayMusic("Music_A"), nullptr);
    RunFrames(15);
    // The last 9600 of 12000 samples, which leaves out the first three frames after each change of
    // music.
    const int a = ZeroCrossings(Last(9600));
    SoundPackage::PlayMusic("Music_B");
    RunFrames(15);
    const int b = ZeroCrossings(Last(9600));
    EXPECT_NEAR(b, 2 * a, 2);  // only the second music is heard
    // The opening 9600 samples hold Music_A alone. An equal level shows that the second music
    // replaced the first and was not added to it.
    EXPECT_NEAR(Rms(Last(9600)), Rms(Left(audio->Captured(), 0, 9600)), 0.01);
    SoundPackage::StopMusic();
    RunFrames(2);
    EXPECT_EQ(Peak(Last(800)), 0.f);
}

TEST_F(SoundPackageTest, CategoryVolumesApplyToPlayingInstances) {
    SoundPackage::Play("Fx");
    RunFrames(10);
    const double full = Rms(Last(4800));
    SoundPackage::SetCategoryVolume("Sound", 0.5f);
    RunFrames(10);
    EXPECT_NEAR(Rms(Last(4800)) / full, 0.5, 0.005);
    EXPECT_FLOAT_EQ(SoundPackage::GetCategoryVolume("Sound"), 0.5f);
    // Comes from the controller's category list and is untouched by the change to another
    // category.
    EXPECT_FLOAT_EQ(SoundPackage::GetCategoryVolume("UI"), 0.5f);  // authored
    SoundPackage::SetGlobalVolume(0.5f);
    RunFrames(10);
    // The volumes multiply: 0.5 for the category times 0.5 globally.
    EXPECT_NEAR(Rms(Last(4800)) / full, 0.25, 0.0025);
    // Out of range values are limited, not refused: 7 becomes 1, and NaN below becomes 0.
    SoundPackage::SetCategoryVolume("Sound", 7);
    SoundPackage::SetGlobalVolume(std::nanf(""));
    EXPECT_FLOAT_EQ(SoundPackage::GetCategoryVolume("Sound"), 1.f);
    EXPECT_FLOAT_EQ(SoundPackage::GetGlobalVolume(), 0.f);
}

TEST_F(SoundPackageTest, PausingACategoryLeavesTheOthersPlaying) {
    SoundPackage::Play("Fx");
    RunFrames(10);
    const double fxAlone = Rms(Last(4800));
    SoundPackage::PlayMusic("Music_B");
    RunFrames(10);
    // Two tones of equal level and different pitch add up to about 1.41 times the RMS of one, so
    // 1.2 clearly separates one sound from two.
    EXPECT_GT(Rms(Last(4800)), fxAlone * 1.2);
    SoundPackage::PauseCategory("Music");
    RunFrames(10);
    // Back to the level of the first sound alone: the pause removed the music and left the other
    // category as it was.
    EXPECT_NEAR(Rms(Last(4800)), fxAlone, 1e-4);
    SoundPackage::UnPauseCategory("Music");
    RunFrames(10);
    EXPECT_GT(Rms(Last(4800)), fxAlone * 1.2);
    SoundPackage::PauseAll();
    RunFrames(2);
    EXPECT_EQ(Peak(Last(800)), 0.f);
    SoundPackage::UnPauseAll();
    RunFrames(2);
    EXPECT_GT(Peak(Last(800)), 0.1f);
}

TEST_F(SoundPackageTest, AFadedPauseKeepsThePositionAndAFadedStopEnds) {
    AudioSource* m = SoundPackage::PlayMusic("Music_A");
    RunFrames(10);
    SoundPackage::PauseMusic(0.25f);  // 12000 frames
    // The fade takes 15 of these 20 frames, and the pause takes effect at its end.
    RunFrames(20);
    EXPECT_TRUE(m->isPaused());
    EXPECT_EQ(Peak(Last(800)), 0.f);
    const float at = m->time();
    // The clip moves on during the fade: 8000 samples before it and 12000 within it give 20000,
    // about 0.417 s. The five frames after it add nothing.
    EXPECT_NEAR(at, (8000 + 12000) / 48000.0, 1e-3);
    SoundPackage::UnPauseMusic(0.25f);
    // Fifteen frames to fade in, then fifteen more at the full level.
    RunFrames(30);
    EXPECT_GT(Peak(Last(800)), 0.25f);
    SoundPackage::StopCategory("Music", 0.1f);
    // 0.1 s is 4800 samples, six frames, so the stop is complete before the checks.
    RunFrames(10);
    EXPECT_EQ(Peak(Last(800)), 0.f);
    EXPECT_FALSE(m->isPlaying());
}

TEST_F(SoundPackageTest, ALaterControllersEntriesPlayAndGoWithIt) {
    auto extraClip = ToneClip("extra", 660);
    AudioController* extra = Controller("Extra", {{"Extra", extraClip.get(), "Sound", 1, 1, true}}, {{"VO", 0.3f}});
    // A controller that joins later adds its entries and categories without taking over as
    // primary.
    EXPECT_EQ(SoundPackage::Primary(), primary);
    EXPECT_TRUE(SoundPackage::IsKnown("Extra"));
    EXPECT_FLOAT_EQ(SoundPackage::GetCategoryVolume("VO"), 0.3f);
    ASSERT_NE(SoundPackage::Play("Extra"), nullptr);
    RunFrames(5);
    EXPECT_GT(Peak(Last(800)), 0.1f);
    // Takes the controller's entries away and stops what it was playing. This must happen while
    // extraClip still exists, as it is a local of this test.
    Object::Destroy(extra->gameObject());
    RunFrames(2);
    EXPECT_FALSE(SoundPackage::IsKnown("Extra"));
    EXPECT_EQ(Peak(Last(800)), 0.f);
    EXPECT_EQ(audio->LiveSources(), 0);
    EXPECT_EQ(SoundPackage::Play("Extra"), nullptr);
}

TEST_F(SoundPackageTest, InstancesOverlapAndStopByName) {
    SoundPackage::Play("Fx");
    RunFrames(5);
    const double one = Rms(Last(800));
    // The first instance has played five frames, so starting 5/60 s into the clip (sample 4000)
    // puts both in phase and the RMS doubles. Out of phase they would add up to less.
    SoundPackage::Play("Fx", 1, 0, 5.0f / 60);  // same phase as the first
    RunFrames(5);
    EXPECT_NEAR(Rms(Last(800)) / one, 2, 0.02);
    // Stops both instances, as they share the name.
    SoundPackage::Stop("Fx");
    RunFrames(2);
    EXPECT_EQ(Peak(Last(800)), 0.f);
    SoundPackage::Stop("Nobody");  // unknown: nothing
}

TEST_F(SoundPackageTest, BadInputIsClampedOrPlaysNothing) {
    LogCapture log;
    EXPECT_EQ(SoundPackage::Play("Broken"), nullptr);
    // The second attempt fails as well but adds no second warning.
    EXPECT_EQ(SoundPackage::Play("Broken"), nullptr);
    EXPECT_EQ(log.Count(LogType::Warning), 1u);
    EXPECT_TRUE(log.Contains("sound: Broken has no clip"));
    EXPECT_EQ(SoundPackage::Play("Fx", 1, 0, 1.5f), nullptr);  // past the end
    const long long now = audio->Now();
    SoundPackage::Play("Click", 4, -3, -1);                    // volume 1, at once, from the start
    RunFrames(2);
    auto out = Left(audio->Captured(), now, audio->Now());
    // Neither the negative delay nor the negative start time shifts the onset.
    EXPECT_EQ(FirstSound(out), 0);
    SoundPackage::StopAll();
    const long long half = audio->Now();
    // The same play with values in range. Equal RMS shows that the volume of 4 above was limited
    // to 1; the UI category's 0.5 applies to both and cancels out.
    SoundPackage::Play("Click", 1, 0, 0);
    RunFrames(2);
    EXPECT_NEAR(Rms(Left(audio->Captured(), half, half + 1600)) / Rms(Left(out, 0, 1600)), 1, 1e-3);
}

TEST_F(SoundPackageTest, ThePrimarysAmbiencePlaysUntilPaused) {
    auto rain = ToneClip("rain", 220);
    GameObject* go = GameObject::Create("Ambient");
    go->SetActive(false);
    auto* c = go->AddComponent<AudioController>();
    // Set while the object is inactive, because the ambience starts on activation without any Play
    // call.
    c->ambience = {"Rain", rain.get(), "Sound", 1, 1, true};
    Object::Destroy(primary->gameObject());
    // The old primary has to be gone before the new object is activated, or the new controller
    // would join as a later one and not become primary.
    RunFrames(1);
    go->SetActive(true);
    RunFrames(5);
    EXPECT_EQ(SoundPackage::Primary(), c);
    EXPECT_GT(Peak(Last(800)), 0.1f);
    SoundPackage::PauseAmbience();
    RunFrames(2);
    EXPECT_EQ(Peak(Last(800)), 0.f);
    SoundPackage::UnPauseAmbience();
    RunFrames(2);
    EXPECT_GT(Peak(Last(800)), 0.1f);
}

}  // namespace
