// Show and hide sounds through the sound manager, heard on the loopback device.
#include "WindowFixture.h"
#include "HUD/Common/SoundManager/SoundManager.h"
#include "HUD/Common/SoundManager/SoundManagerLua.h"
#include "platform/audio/AudioSystem.h"
#include "support/AudioSignals.h"
#include "support/FloatToneWav.h"

using namespace WinTest;
using namespace TestSupport;
using Tarvik::BaseWindow;

namespace {

void WriteTone(const std::filesystem::path& p, double hz) { WriteFloatToneWav(p, hz, 0.5); }

// Opens an audio system that keeps what it plays, so tests can measure the sound instead of asking
// the manager what it started.
class SoundTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        RegisterSoundManagerTypes();
        Engine::AudioOptions o;
        o.capture = true;
        audio = Engine::AudioSystem::Open(o);
    }
    void TearDown() override {
        // The world goes while the audio system still exists, so nothing in it outlives the device
        // it plays on; the base teardown comes last.
        world.reset();
        audio.reset();
        WindowFixture::TearDown();
    }
    // Zero crossings per second over the last 0.1 s.
    double Pitch() {
        // 4800 samples are 0.1 s at 48 kHz. A tone crosses zero twice a cycle, so dividing by 2 *
        // 0.1 gives hertz: 880 Hz makes about 176 crossings, and 176 / 0.2 = 880.
        const auto tail = Left(audio->Captured(), audio->Now() - 4800, audio->Now());
        return ZeroCrossings(tail) / 0.2;
    }
    std::unique_ptr<Engine::AudioSystem> audio;
};

// Each clip has its own frequency, so the pitch tells which one played. The tones lie 220 Hz
// apart, well beyond the tolerance of 30.
TEST_F(SoundTest, SoundsPlayOnlyWithTheirFlags) {
    const auto def = src / "ResourceAsset";
    WriteTone(def / "Sound/slide.wav", 880);
    WriteTone(def / "Sound/hide.wav", 440);
    WriteTone(def / "Sound/other.wav", 660);
    FsTest::WriteFile(def / "Sound/AudioController.prefab.json",
                      R"({"format":1,"root":{"id":1,"name":"AudioController","transform":{"id":2},"components":[)"
                      R"({"id":3,"type":"Engine.AudioController","fields":{"entries":[)"
                      R"({"name":"Default_Slide_M","clip":{"asset":"Sound/slide"},"category":"UI","loop":false},)"
                      R"({"name":"Default_Window_Hide","clip":{"asset":"Sound/hide"},"category":"UI","loop":false},)"
                      R"({"name":"Other","clip":{"asset":"Sound/other"},"category":"UI","loop":false}],)"
                      R"("categories":[{"name":"UI","volume":1}]}}]}})");
    AddWindow("UIWindow/Quiet", Window("Quiet", R"("needEnterAnim":false,"needBG":false)"));
    AddWindow("UIWindow/Loud", Window("Loud", R"("needEnterAnim":false,"needBG":false,"useShowAudio":true,)"
                                              R"("useHideAudio":true)"));
    AddWindow("UIWindow/Own", Window("Own", R"("needEnterAnim":false,"needBG":false,"useHideAudio":true,)"
                                            R"("useOtherHideAudio":true,"otherHideAudio":"Other")"));
    Boot();
    Engine::GameObject::Create("SoundManager")->AddComponent<SoundManager>();
    // Without this wait Quiet could be silent merely because no sound was loaded yet.
    ASSERT_TRUE(Pump([&] { return !SoundManager::Instance()->IsLoadingAsset(); }));
    RunFrames(5);
    BaseWindow* quiet = ShowNow("Quiet");
    RunFrames(4);
    quiet->Hide();
    RunFrames(4);
    // Covers everything captured since the device opened, so neither the show nor the hide made a
    // sound.
    EXPECT_EQ(Peak(Left(audio->Captured(), 0, audio->Now())), 0.f);
    BaseWindow* loud = ShowNow("Loud");
    RunFrames(6);
    EXPECT_NEAR(Pitch(), 880, 30);
    // Lets the show tone run out, or it would mix with the hide tone and spoil the count of
    // crossings.
    RunFrames(40);
    loud->Hide();
    RunFrames(6);
    EXPECT_NEAR(Pitch(), 440, 30);
    RunFrames(40);
    BaseWindow* own = ShowNow("Own");
    RunFrames(6);
    // Own lacks useShowAudio, so its show is silent. The capture still holds Loud's tones, hence
    // the look at the last 0.1 s only.
    EXPECT_LT(Peak(Left(audio->Captured(), audio->Now() - 4800, audio->Now())), 1e-4f);
    own->Hide();
    RunFrames(6);
    // 660 and not 440: the window's own hide sound replaces the default one.
    EXPECT_NEAR(Pitch(), 660, 30);
}

}  // namespace
