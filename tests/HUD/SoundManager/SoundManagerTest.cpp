// SoundManager from real Lua: audio controllers packed into content packages, loaded through the registry,
// heard on the loopback device.
#include <gtest/gtest.h>

#include <sndfile.h>

#include "BaseFrame/FileSystem/ContentFixture.h"
#include "HUD/Common/SoundManager/SoundManager.h"
#include "HUD/Common/SoundManager/SoundManagerLua.h"
#include "HUD/Common/UI/ButtonSound.h"
#include "HUD/Common/UI/SoundButton.h"
#include "HUD/Common/UI/SoundToggle.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundPackage.h"
#include "platform/core/Debug.h"
#include "support/AudioSignals.h"
#include "support/FloatToneWav.h"

using namespace Tarvik;
using Engine::LogType;
using namespace TestSupport;

namespace {

void WriteWav(const std::filesystem::path& p, double hz, double seconds) { WriteFloatToneWav(p, hz, seconds); }

// An audio controller template: entries "name:clip:category:loop", categories "name=volume".
std::string ControllerJson(const std::vector<std::string>& entries, const std::string& categories) {
    // Splits each entry at its first three colons. In "Music_A:a:Music:true" they stand at 7, 9
    // and 15, which gives the name "Music_A", the clip "Sound/a", the category "Music" and the
    // bare JSON literal true. Nothing is escaped, so a part must not hold a colon or a quote.
    // `categories` goes in verbatim as JSON objects separated by commas, and an empty string gives
    // an empty list.
    std::string e;
    for (const auto& s : entries) {
        auto a = s.find(':'), b = s.find(':', a + 1), c = s.find(':', b + 1);
        if (!e.empty()) e += ",";
        e += R"({"name":")" + s.substr(0, a) + R"(","clip":{"asset":"Sound/)" + s.substr(a + 1, b - a - 1) +
             R"("},"category":")" + s.substr(b + 1, c - b - 1) + R"(","loop":)" + s.substr(c + 1) + "}";
    }
    return R"({"format":1,"root":{"id":1,"name":"AudioController","transform":{"id":2},"components":[)"
           R"({"id":3,"type":"Engine.AudioController","fields":{"entries":[)" + e + R"(],"categories":[)" +
           categories + "]}}]}}";
}

class SoundManagerTest : public FsTest::ContentFixture {
public:
    void SetUp() override {
        ContentFixture::SetUp();
        RegisterSoundManagerTypes();
        EasyLua::EasyLuaGlobal::AddPublisher(PublishSoundManager);
        Engine::AudioOptions o;
        // Capture keeps what the loopback device was given, so the tests can measure samples from
        // any point since the start through Captured().
        o.capture = true;
        audio = Engine::AudioSystem::Open(o);
    }
    void TearDown() override {
        // The world goes before the audio system, so scene objects that hold sounds are destroyed
        // while the system they play on still exists.
        world.reset();
        audio.reset();
        ContentFixture::TearDown();
    }
    // Default: the controller (and its web-player twin); P and Q: one controller each; E: no controller.
    void Prepare(bool defaultController = true) {
        // The order matters: all source folders are written first, then packed, then the registry
        // is started and the packages are brought up, so a file written after Pack() would not be
        // in them. The ASSERT in the last loop leaves just this helper, not the calling test.
        const auto def = src / "ResourceAsset";
        FsTest::WriteFile(def / "bundles.json", R"({"bundles":[{"folder":"Lua","bundle":"lua","tags":["Lua"]}]})");
        FsTest::WriteFile(def / "Configs/appConfigs.txt", "id\tResVersion\n1\t7\n");
        WriteWav(def / "Sound/click.wav", 880, 0.05);
        WriteWav(def / "Sound/a.wav", 440, 1);
        WriteWav(def / "Sound/b.wav", 660, 1);
        // Without this block the Default package still mounts but holds no controller, which is
        // how a test gets a default load that ends with nothing.
        if (defaultController) {
            FsTest::WriteFile(def / "Sound/AudioController.prefab.json",
                              ControllerJson({"Default_Button_M:click:UI:false", "Music_A:a:Music:true",
                                              "Music_B:b:Music:true", "Fx:a:Sound:true"},
                                             R"({"name":"Music","volume":1},{"name":"Sound","volume":0.8},)"
                                             R"({"name":"VO","volume":0.3},{"name":"UI","volume":0.6})"));
            FsTest::WriteFile(def / "Sound/AudioControllerWebGL.prefab.json",
                              ControllerJson({"Web_Only:click:UI:false"}, R"({"name":"Sound","volume":0.5})"));
        }
        // P and Q use the same controller path and clip path on purpose. The package name alone
        // tells their controllers apart, while the sounds get different names, Extra_P and
        // Extra_Q.
        for (const char* name : {"P", "Q"}) {
            const auto root = src / (std::string("ResourceAsset") + name);
            WriteWav(root / "Sound/p.wav", 330, 1);
            FsTest::WriteFile(root / "Sound/AudioController.prefab.json",
                              ControllerJson({std::string("Extra_") + name + ":p:Sound:true"}, ""));
        }
        FsTest::WriteFile(src / "ResourceAssetE/Configs/e.txt", "no controller here");
        Pack();
        InitRegistry();
        RunRoutine(Fs().GetDefaultDLC()->UpdateAsset());
        for (const char* name : {"P", "Q", "E"}) {
            auto p = Fs().AddDLC(name);
            ASSERT_TRUE(Await(p->SetUpEnv()));
            RunRoutine(p->UpdateAsset());
        }
    }
    // The manager on a scene object, as the lobby scene carries it; its default load starts now.
    SoundManager* Manager() {
        // Adding the component starts the default load, so Prepare() and any platform change must
        // come before this. The Lua global `sm` is set to the same instance that is returned, and
        // a test can mix both.
        Engine::GameObject::Create("SoundManager")->AddComponent<SoundManager>();
        Lua().DoString("sm = Host.Tarvik.SingletonObject_SoundManager.Instance", "test");
        return SoundManager::Instance();
    }
    void Run(const std::string& code) { Lua().DoString(code, "test"); }
    bool LoadDone() { return !SoundManager::Instance()->IsLoadingAsset(); }
    // Positions are sample counts on the clock of audio->Now(), so a value of Now() saved earlier
    // can serve as either bound.
    std::vector<float> Out(long long from, long long to) const { return Left(audio->Captured(), from, to); }
    std::vector<float> Last(long long n) const { return Out(audio->Now() - n, audio->Now()); }

    std::unique_ptr<Engine::AudioSystem> audio;
};

TEST_F(SoundManagerTest, RequestsBeforeTheDefaultLoadRunOnceItHasInRequestOrder) {
    Prepare();
    SoundManager* sm = Manager();
    ASSERT_TRUE(sm->IsLoadingAsset());
    Run(R"(sm:Play("Default_Button_M", 1, 0, 0)
           sm:PlayMusic("Music_A", 1, 0, 0)
           sm:PlayMusic("Music_B", 1, 0, 0)
           sm:SetMusicVolume(0.5))");
    // All four calls wait in one queue, the volume change included. It has to run after PlayMusic
    // in the same order, or the order of the requests would be lost.
    EXPECT_EQ(sm->mActions.size(), 4u);
    const long long asked = audio->Now();
    ASSERT_TRUE(Pump([&] { return LoadDone(); }));
    const long long loaded = audio->Now();
    EXPECT_TRUE(sm->mActions.empty());
    EXPECT_GT(loaded, asked);
    // Twenty frames are 16000 samples at 800 a frame. The click lasts 0.05 s, or 2400 samples, so
    // it has ended well before the last 9600 that are measured below.
    world->RunFrames(20);
    // Heard from the start of the frame that finished the load, not before.
    EXPECT_EQ(asked + FirstSound(Out(asked, audio->Now())), loaded - 800);
    // The click is over; the second music replaced the first, at half volume.
    const auto tail = Last(9600);
    // A sine crosses zero twice a period, so 660 Hz over 0.2 s gives 264 crossings. Music_A at 440
    // Hz would give 176, far outside the tolerance of 3, so this tells which track is playing.
    EXPECT_NEAR(ZeroCrossings(tail), 2 * 660 * 0.2, 3);
    Run("sm:SetMusicVolume(1)");
    world->RunFrames(20);
    // Both windows are 9600 samples of the same looping tone, so their ratio leaves just the
    // volume change: 0.5 against 1.
    EXPECT_NEAR(Rms(tail) / Rms(Last(9600)), 0.5, 0.005);
}

TEST_F(SoundManagerTest, AnEmptyNameLogsItsLineAndNeverPlays) {
    Prepare();
    SoundManager* sm = Manager();
    Engine::LogCapture log;
    // The load is still running here, yet a bad name is refused at once rather than queued: two
    // lines for Play, with "" and nil, and one for PlayMusic.
    Run(R"(sm:Play("", 1, 0, 0) sm:Play(nil, 1, 0, 0) sm:PlayMusic("", 1, 0, 0))");
    EXPECT_EQ(log.Count(LogType::Error), 3u);
    EXPECT_TRUE(log.Contains("播放的音效名为 null或空", LogType::Error));
    EXPECT_TRUE(log.Contains("播放Music名为 null或空", LogType::Error));
    EXPECT_TRUE(sm->mActions.empty());
    ASSERT_TRUE(Pump([&] { return LoadDone(); }));
    world->RunFrames(10);
    // The range starts at sample 0 and the peak must be exactly zero, so a refused request that
    // was replayed after the load would show up.
    EXPECT_EQ(Peak(Out(0, audio->Now())), 0.f);
    log.Clear();
    Run(R"(sm:Play("", 1, 0, 0))");  // valid now: still refused
    EXPECT_TRUE(log.Contains("播放的音效名为 null或空", LogType::Error));
}

TEST_F(SoundManagerTest, ASecondLoadOfTheSameKeyInFlightIsFalseAndDoesNotDrain) {
    Prepare();
    SoundManager* sm = Manager();
    ASSERT_TRUE(Pump([&] { return LoadDone(); }));
    // The Default controller is ready by now, yet Play is queued because a load is in flight
    // again. The repeated request completes at once with false, and its completion must not empty
    // the queue while the first load is still under way.
    Run(R"(t1 = sm:LoadAudioPrefabAsync("P", "Sound/AudioController")
           t2 = sm:LoadAudioPrefabAsync("P", "Sound/AudioController")
           sm:Play("Extra_P", 1, 0, 0))");
    EXPECT_TRUE(Lua().Eval<bool>("return t2.IsCompleted and t2.Result == false", "test"));
    EXPECT_EQ(sm->mActions.size(), 1u);  // waits for the first load
    ASSERT_TRUE(Pump([&] { return Lua().Eval<bool>("return t1.IsCompleted", "test"); }));
    EXPECT_TRUE(Lua().Eval<bool>("return t1.Result", "test"));
    EXPECT_TRUE(sm->mActions.empty());
    world->RunFrames(3);
    // The queued Extra_P is heard after the first load has finished. It could not have played
    // earlier, since its name comes with the controller of P.
    EXPECT_GT(Peak(Last(800)), 0.05f);
    // Loaded already: false again.
    Run(R"(t3 = sm:LoadAudioPrefabAsync("P", "Sound/AudioController"))");
    EXPECT_TRUE(Lua().Eval<bool>("return t3.IsCompleted and t3.Result == false", "test"));
}

TEST_F(SoundManagerTest, ControllerNamesFollowTheWebPlayerPlatformTable) {
    Prepare();
    SoundManager* sm = Manager();
    struct Case {
        Engine::RuntimePlatform platform;
        const char* dlc;
        const char* path;
    } cases[] = {{Engine::RuntimePlatform::WebGLPlayer, "Default", "Sound/AudioControllerWebGL"},
                 {Engine::RuntimePlatform::WebGLPlayer, "P", "Sound/AudioController"},
                 {Engine::RuntimePlatform::Android, "Default", "Sound/AudioController"},
                 {Engine::RuntimePlatform::Android, "P", "Sound/AudioController"}};
    // The web-player name needs both conditions, that platform and the Default package. P keeps
    // the plain name even on the web player, and Android keeps it for both packages.
    for (const Case& c : cases) {
        world->app().platform = c.platform;
        EXPECT_EQ(sm->GetDefaultAudioObjPath(c.dlc), c.path) << c.dlc;
        EXPECT_EQ(Lua().Eval<bool>("return Host.Tarvik.FileSystem.IsWebGL()", "test"),
                  c.platform == Engine::RuntimePlatform::WebGLPlayer);
    }
}

TEST_F(SoundManagerTest, TheWebPlayerLoadsItsOwnDefaultController) {
    // The platform is set before Manager(), because the manager picks the controller path when its
    // default load starts.
    world->app().platform = Engine::RuntimePlatform::WebGLPlayer;
    Prepare();
    Manager();
    ASSERT_TRUE(Pump([&] { return LoadDone(); }));
    EXPECT_TRUE(Engine::SoundPackage::IsKnown("Web_Only"));
    EXPECT_FALSE(Engine::SoundPackage::IsKnown("Default_Button_M"));
}

TEST_F(SoundManagerTest, VolumeGettersAreZeroUntilLoadedThenReadTheFirstCategory) {
    Prepare();
    Manager();
    // Zero here means "not loaded yet". The packed controller gives 0.8 and 1, so a getter that
    // read the categories too early could not pass by chance.
    EXPECT_EQ(Lua().Eval<float>("return sm:GetEffectSoundVolume()", "test"), 0.f);
    EXPECT_EQ(Lua().Eval<float>("return sm:GetBackGroundMusicVolume()", "test"), 0.f);
    ASSERT_TRUE(Pump([&] { return LoadDone(); }));
    EXPECT_FLOAT_EQ(Lua().Eval<float>("return sm:GetEffectSoundVolume()", "test"), 0.8f);  // "VO" 0.3, "UI" 0.6
    EXPECT_FLOAT_EQ(Lua().Eval<float>("return sm:GetBackGroundMusicVolume()", "test"), 1.f);
    // One effect volume reaches more than the category it is read from: "UI" goes from 0.6 to 0.25
    // as well. A music volume of 2 still reads back as 1.
    Run("sm:SetSoundVolume(0.25) sm:SetMusicVolume(2)");
    EXPECT_FLOAT_EQ(Engine::SoundPackage::GetCategoryVolume("UI"), 0.25f);
    EXPECT_FLOAT_EQ(Lua().Eval<float>("return sm:GetBackGroundMusicVolume()", "test"), 1.f);
}

TEST_F(SoundManagerTest, UnloadKeepsTheFirstControllerOfOneAndOfThree) {
    Prepare();
    SoundManager* sm = Manager();
    ASSERT_TRUE(Pump([&] { return LoadDone(); }));
    // With a single controller there is nothing to unload, so the default one and its sounds must
    // survive the call.
    Run("sm:UnLoadAudioPrefab()");
    EXPECT_EQ(sm->mLoader->mAudioObjs.size(), 1u);
    EXPECT_TRUE(Engine::SoundPackage::IsKnown("Default_Button_M"));
    Run(R"(sm:LoadAudioPrefabAsync("P", "Sound/AudioController") sm:LoadAudioPrefabAsync("Q", "Sound/AudioController"))");
    // IsLoadingAsset stays true until both loads are over, so one wait covers P and Q.
    ASSERT_TRUE(Pump([&] { return LoadDone(); }));
    ASSERT_EQ(sm->mLoader->mAudioObjs.size(), 3u);
    // The key is the package name joined to the path with no separator. The list keeps the order
    // of loading, which puts the default controller at index 0, the one that unloading spares.
    EXPECT_EQ(sm->mLoader->mAudioObjs[0].first, "DefaultSound/AudioController");
    EXPECT_EQ(sm->mLoader->mAudioObjs[1].first, "PSound/AudioController");
    Run(R"(sm:Play("Extra_Q", 1, 0, 0))");
    world->RunFrames(2);
    EXPECT_GT(Peak(Last(800)), 0.05f);
    Run("sm:UnLoadAudioPrefab()");
    EXPECT_EQ(sm->mLoader->mAudioObjs.size(), 1u);
    EXPECT_FALSE(Engine::SoundPackage::IsKnown("Extra_P"));
    EXPECT_FALSE(Engine::SoundPackage::IsKnown("Extra_Q"));
    world->RunFrames(2);
    // Extra_Q loops and was audible just before, so silence here shows that unloading a controller
    // also stops its running sounds.
    EXPECT_EQ(Peak(Last(800)), 0.f);
}

TEST_F(SoundManagerTest, SetAllVolumeDuringASecondLoadAppliesAfterIt) {
    Prepare();
    SoundManager* sm = Manager();
    ASSERT_TRUE(Pump([&] { return LoadDone(); }));
    Run(R"(sm:PlayMusic("Music_A", 1, 0, 0))");
    world->RunFrames(10);
    // The reference level is taken at full global volume while Music_A loops, so the later
    // measurement can be compared with it as a ratio.
    const double before = Rms(Last(4800));
    Run(R"(t = sm:LoadAudioPrefabAsync("P", "Sound/AudioController") sm:SetAllVolume(0.5))");
    // A load of P is in flight, so the volume change is queued and the global volume stays at 1
    // until that load has ended.
    EXPECT_EQ(sm->mActions.size(), 1u);
    EXPECT_FLOAT_EQ(Engine::SoundPackage::GetGlobalVolume(), 1.f);
    ASSERT_TRUE(Pump([&] { return LoadDone(); }));
    EXPECT_TRUE(Lua().Eval<bool>("return t.Result", "test"));
    EXPECT_FLOAT_EQ(Engine::SoundPackage::GetGlobalVolume(), 0.5f);
    world->RunFrames(10);
    EXPECT_NEAR(Rms(Last(4800)) / before, 0.5, 0.005);
}

TEST_F(SoundManagerTest, ALoaderDestroyedMidLoadDestroysWhatComesAndReportsFalse) {
    Prepare();
    SoundManager* sm = Manager();
    ASSERT_TRUE(Pump([&] { return LoadDone(); }));
    // The loader is asked directly, because the task must outlive it: `t` is held here and still
    // completes, with false, once the package answers.
    auto t = sm->mLoader->LoadAudioPrefabAsync("P", "Sound/AudioController");
    Engine::Object::DestroyImmediate(sm->mLoader.get());
    ASSERT_TRUE(Pump([&] { return t.IsCompleted(); }));
    EXPECT_FALSE(t.GetResult());
    world->RunFrames(1);
    // The controller that arrives late must not leave its sounds registered, or Extra_P could be
    // played with no loader left to unload it.
    EXPECT_FALSE(Engine::SoundPackage::IsKnown("Extra_P"));
    EXPECT_EQ(Engine::SoundPackage::Play("Extra_P"), nullptr);
}

TEST_F(SoundManagerTest, BadLoadArgumentsLogAndReportFalse) {
    Prepare();
    Manager();
    ASSERT_TRUE(Pump([&] { return LoadDone(); }));
    Engine::LogCapture log;
    Run(R"(a = sm:LoadAudioPrefabAsync("", "Sound/AudioController") b = sm:LoadAudioPrefabAsync("Nope", "Sound/AudioController"))");
    // Both results are read without running a frame, so bad arguments must complete the task at
    // once. The first has an empty package name; the second names a package that Prepare() never
    // adds.
    EXPECT_TRUE(Lua().Eval<bool>("return a.Result == false and b.Result == false", "test"));
    EXPECT_TRUE(log.Contains("空声音资源参数 dlc::controller:Sound/AudioController", LogType::Error));
    EXPECT_TRUE(log.Contains("dlc未加载，无法载入声音:Nope", LogType::Error));
    Run(R"(sm:Stop("Unknown_Name"))");  // nothing
}

TEST_F(SoundManagerTest, AnEmptyControllerDrainsAndEachRequestDropsWithTheErrorLine) {
    Prepare(false);
    SoundManager* sm = Manager();
    Run(R"(sm:Play("Default_Button_M", 1, 0, 0) sm:SetAllVolume(0.5))");
    // The capture starts after the two requests are queued but before the load ends, so it holds
    // the lines written while the queue is drained.
    Engine::LogCapture log;
    ASSERT_TRUE(Pump([&] { return LoadDone(); }));
    ASSERT_EQ(sm->mLoader->mAudioObjs.size(), 1u);
    // A load that finds no controller still adds its entry, with a null object. The queue is then
    // drained as after a good load, but IsAudioValid() stays false and each of the two requests
    // fails with its own line.
    EXPECT_EQ(sm->mLoader->mAudioObjs[0].second.get(), nullptr);
    EXPECT_TRUE(sm->mActions.empty());
    size_t lines = 0;
    // The comparison yields 0 or 1, so this counts messages whose whole text matches; the wording
    // must stay the same as the logged one.
    for (const auto& m : log.Messages()) lines += m.condition == "error whild do play music actions";
    EXPECT_EQ(lines, 2u);
    EXPECT_FALSE(sm->IsAudioValid());
}

TEST_F(SoundManagerTest, DestroyingTheManagerLosesPendingRequests) {
    Prepare();
    SoundManager* sm = Manager();
    Run(R"(sm:Play("Default_Button_M", 1, 0, 0))");
    // The queue belongs to the manager and goes with it. The loader finishes on its own, so the
    // controller becomes known, but the click asked for earlier is never heard.
    Engine::Object::DestroyImmediate(sm);  // its loader goes on and loads the controller
    EXPECT_EQ(SoundManager::Instance(), nullptr);
    world->RunFrames(3);
    EXPECT_TRUE(Engine::SoundPackage::IsKnown("Default_Button_M"));
    EXPECT_TRUE(Lua().Eval<bool>("return Host.Tarvik.SingletonObject_SoundManager.Instance == nil", "test"));
    world->RunFrames(30);
    EXPECT_EQ(Peak(Out(0, audio->Now())), 0.f);
}

// The click-sound widgets play "Default_Button_M" through the manager, also when the button is not interactable.
TEST_F(SoundManagerTest, ClickSoundWidgetsPlayTheirSoundOrNothing) {
    Prepare();
    Manager();
    ASSERT_TRUE(Pump([&] { return LoadDone(); }));
    world->RunFrames(5);
    auto* button = Engine::GameObject::Create("button")->AddComponent<SoundButton>();
    button->SetInteractable(false);
    auto* plain = Engine::GameObject::Create("plain")->AddComponent<Engine::Button>();
    plain->gameObject()->AddComponent<ButtonSound>();
    auto* toggle = Engine::GameObject::Create("toggle")->AddComponent<SoundToggle>();
    Engine::GameObject::Create("no button")->AddComponent<ButtonSound>()->OnClick();  // nothing to hook, still safe
    Engine::PointerEventData e;
    // The rows share one button and build on each other: the second empties soundName and the
    // third puts it back before switching isPlaySound off. Moving a row changes what the next ones
    // test.
    struct Case {
        const char* name;
        std::function<void()> click;
        bool heard;
    } cases[] = {
        {"not interactable sound button", [&] { button->OnPointerClick(e); }, true},
        {"empty name", [&] { button->soundName = ""; button->OnPointerClick(e); }, false},
        {"sound off", [&] { button->soundName = "Default_Button_M"; button->isPlaySound = false; button->OnPointerClick(e); }, false},
        {"button sound", [&] { plain->Press(); }, true},
        {"sound toggle", [&] { toggle->OnPointerClick(e); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten frames are 8000 samples, longer than the 2400 of a click, so the peak check below
        // proves that a row starts in silence and cannot pass on the sound of the row before it.
        world->RunFrames(10);  // the last click is over
        ASSERT_EQ(Peak(Last(800)), 0.f);
        c.click();
        world->RunFrames(2);
        EXPECT_EQ(Peak(Last(1600)) > 0.05f, c.heard);
    }
    // The single click also switched the toggle, so playing the sound does not replace its normal
    // reaction.
    EXPECT_TRUE(toggle->isOn());
}

}  // namespace
