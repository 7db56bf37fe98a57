/*
 * Builds skeleton data and graphics through SkeletonUtil from assets held in memory, then plays
 * animations on them. SkeletonUtil asks an asset source for the atlas, the material and the
 * skeleton text by key, and the fixture installs a source that records those requests. The tests
 * go from key building and error handling through the asynchronous load to playback order and
 * mixing. The source is shared through SkeletonUtil, so it has to be installed before a build and
 * removed after each test.
 */
#include <gtest/gtest.h>

#include <map>

#include "HUD/Components/ComponentsLua.h"
#include "HUD/Components/SkeletonUtil.h"
#include "ComponentsFixture.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/UILua.h"

using namespace Engine;

namespace {

// The numbers are picked for easy checking. Over one second entry turns root from 0 to 90 degrees,
// so time maps straight to an angle. The animation idle moves the arm out and back in one second,
// and wave holds the arm at 10 without touching root.
const char* kHero = R"({"format":"tarvik-skel 1",
  "bones":[{"name":"root"},{"name":"arm","parent":"root","x":100}],
  "slots":[{"name":"hand","bone":"arm","attachment":"hand"}],
  "skins":{"default":{"hand":{"hand":{"width":20,"height":20}}}},
  "animations":{"entry":{"bones":{"root":{"rotate":[[0,0],[1,90]]}}},
                "idle":{"bones":{"arm":{"rotate":[[0,0],[0.5,30],[1,0]]}}},
                "wave":{"bones":{"arm":{"rotate":[[0,10],[1,10]]}}}}})";

// The package's assets by key, recording what was asked for.
class MapSource : public ISkeletonAssetSource {
public:
    std::map<std::string, std::unique_ptr<Asset>> assets;
    std::vector<std::string> asked;
    void Text(const std::string& key, const std::string& text) { assets[key] = std::make_unique<TextAsset>(key, text); }
    // The request is recorded before the lookup, so missing keys are listed as well. The map keeps
    // ownership and callers get a plain pointer, valid while the entry stays in the map.
    Asset* Find(const std::string& key) {
        asked.push_back(key);
        auto it = assets.find(key);
        return it == assets.end() ? nullptr : it->second.get();
    }
    // The cast gives null when the key holds an asset of another kind, the same answer as for a
    // missing key.
    TextAsset* GetText(const std::string& key) override { return dynamic_cast<TextAsset*>(Find(key)); }
    Asset* GetMaterial(const std::string& key) override { return Find(key); }
    // The task is already complete when it is returned, so the asynchronous path is tested without
    // real waiting, and the key is recorded through the same lookup.
    Task<TextAsset*> GetTextAsync(const std::string& key) override { return Task<TextAsset*>::FromResult(GetText(key)); }
    Task<Asset*> GetMaterialAsync(const std::string& key) override { return Task<Asset*>::FromResult(GetMaterial(key)); }
};

class SkeletonUtilTest : public ComponentsFixture {
protected:
    void SetUp() override {
        ComponentsFixture::SetUp();
        source = std::make_shared<MapSource>();
        // Both paths get an atlas and a material, but just "Spine/hero" gets a skeleton text. A
        // build of "Spine/bad" therefore gets through the first two requests and fails at the
        // last.
        for (const char* p : {"Spine/hero", "Spine/bad"}) {
            source->Text(std::string(p) + ".atlas", "page hero.png 64 64\nregion hand 0 0 16 16\n");
            source->assets[std::string(p) + "_Material"] = std::make_unique<Engine::Asset>("mat");
        }
        source->Text("Spine/hero.skel", kHero);
        source->assets["Spine/hero_Glow"] = std::make_unique<Engine::Asset>("glow");
        SkeletonUtil::SetAssetSource(source);
        Host();  // publishes
    }
    void TearDown() override {
        // The source would otherwise stay set in SkeletonUtil and be seen by whatever test runs
        // next.
        SkeletonUtil::SetAssetSource(nullptr);
        ComponentsFixture::TearDown();
    }
    std::shared_ptr<MapSource> source;
};

// A given suffix is joined directly to the path, so "_Glow" leads to Spine/hero_Glow. The exact
// list also fixes the order of the requests, and as the record is cleared for each case, it shows
// that the second build asks for all three assets again.
TEST_F(SkeletonUtilTest, MaterialKeyBySuffix) {
    struct Case {
        const char* suffix;
        const char* key;
    } cases[] = {{"", "Spine/hero_Material"}, {"_Glow", "Spine/hero_Glow"}};
    for (const Case& c : cases) {
        source->asked.clear();
        Run(std::string("local p = Host.SkeletonParam() p.pathSkeleton = 'Spine/hero' p.matSuffix = '") + c.suffix +
            "' data = Host.SkeletonUtil.BuildSkeletonDataAsset(p)");
        EXPECT_EQ(source->asked, (std::vector<std::string>{"Spine/hero.atlas", c.key, "Spine/hero.skel"}));
    }
    EXPECT_FLOAT_EQ(Eval<float>("return Host.SkeletonParam().scale"), 0.01f);
    EXPECT_FLOAT_EQ(Eval<float>("return Host.SkeletonParam().defaultMix"), 0.2f);
}

// Covers the placement of a new graphic, the use of a caller's parameter object, and the failures,
// which return nil to the script and write a log line instead of raising an error.
TEST_F(SkeletonUtilTest, CreateUnderAParentAndTheFailures) {
    GameObject* parent = GameObject::Create("Panel");
    parent->AddComponent<RectTransform>();
    parent->SetLayer(5);
    parent->transform()->SetPosition({3, 4, 0});
    Lua().SetGlobal("parent", parent->transform());
    Run("g = Host.SkeletonUtil.CreateSkeletonGraphic('Spine/hero', 2, parent, '', nil)");
    auto* g = Eval<SkeletonGraphic*>("return g");
    ASSERT_NE(g, nullptr);
    GameObject* go = g->gameObject();
    EXPECT_EQ(go->name(), SkeletonUtil::kDefaultName);
    EXPECT_EQ(go->transform()->parent(), parent->transform());
    // The parent stands at (3, 4, 0), so a local position of zero shows that the graphic sits at
    // its parent and does not stay at the world origin. The layer is taken over from the parent
    // too.
    EXPECT_EQ(go->transform()->localPosition(), (Vector3{0, 0, 0}));
    EXPECT_EQ(go->transform()->localScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(go->layer(), 5);
    EXPECT_TRUE(g->IsValid());
    // The scale argument of 2 goes to the transform alone. The skeleton data keeps the parameter's
    // default of 0.01, so the bone's x is 1 and not 2.
    EXPECT_NEAR(g->skeleton()->FindBone("arm")->x, 1, 1e-5);  // 100 units at scale 0.01

    // The path argument is written into p, so a script that reuses one parameter object will find
    // the path of the latest call in it.
    Run("p = Host.SkeletonParam() g2 = Host.SkeletonUtil.CreateSkeletonGraphic('Spine/hero', 1, nil, 'Named', p)");
    EXPECT_EQ(Eval<std::string>("return p.pathSkeleton"), "Spine/hero");  // the caller's object is changed
    EXPECT_EQ(Eval<std::string>("return g2.gameObject.name"), "Named");

    LogCapture log;
    EXPECT_TRUE(Eval<bool>("return Host.SkeletonUtil.CreateSkeletonGraphic(nil) == nil"));
    EXPECT_TRUE(log.Contains("create skeleton animation error! param could't be null!"));
    EXPECT_TRUE(Eval<bool>("return Host.SkeletonUtil.CreateSkeletonGraphic('', 1, nil, '', nil) == nil"));
    EXPECT_TRUE(log.Contains("pathSkeleton could't be empty"));
    // A missing ".skel": no graphic over broken data.
    EXPECT_TRUE(Eval<bool>("return Host.SkeletonUtil.CreateSkeletonGraphic('Spine/bad', 1, nil, '', nil) == nil"));
    EXPECT_TRUE(log.Contains("missing asset Spine/bad.skel"));
    EXPECT_TRUE(log.Contains("build skeleton data failed"));
    EXPECT_TRUE(Eval<bool>("return Host.SkeletonUtil.BuildSkeletonDataAssetAsync(nil) == nil"));
    EXPECT_TRUE(log.Contains("BuildSkeletonDataAssetAsync error! param could't be null!"));
}

// A failed load has to finish as well, or the script waiting on it would never resume. The outcome
// shows in assetObject, which is nil for "Spine/bad", while mFinished is true for both. Each loop
// pass starts its own coroutine, so one failure does not hold up the other load.
TEST_F(SkeletonUtilTest, AsyncLoadResumesTheScript) {
    LogCapture log;
    Run(R"(
      results = {}
      for _, path in ipairs({'Spine/hero', 'Spine/bad'}) do
        Host.StartCoroutine(function()
          local p = Host.SkeletonParam() p.pathSkeleton = path
          local op = Host.SkeletonUtil.BuildSkeletonDataAssetAsync(p)
          coroutine.yield(op)
          results[#results + 1] = path .. ':' .. tostring(op.mFinished) .. ':' .. tostring(op.assetObject ~= nil)
        end)
      end)");
    RunFrames(3);
    EXPECT_EQ(Eval<std::string>("return table.concat(results, ' ')"), "Spine/hero:true:true Spine/bad:true:false");
    EXPECT_TRUE(log.Contains("Spine/bad.skel"));
}

// The names in Animations play in order, the last one looping. With a default mix of 0, no blend
// overlaps the change from entry to idle, which keeps the event counts exact.
TEST_F(SkeletonUtilTest, ControllerPlaysEntryThenIdleAndRestartsFromSetup) {
    auto param = std::make_shared<SkeletonParam>();
    param->pathSkeleton = "Spine/hero";
    param->defaultMix = 0;
    SkeletonGraphic* g = SkeletonUtil::CreateSkeletonGraphic(param);
    ASSERT_NE(g, nullptr);
    GameObject* go = g->gameObject();
    // The object is switched off while the controller is added, so Animations is filled before the
    // controller first becomes active.
    go->SetActive(false);
    auto* controller = go->AddComponent<SkeletonController>();
    controller->Animations = {"entry", "idle"};
    int completes = 0;
    std::vector<std::string> started;
    go->SetActive(true);
    // These callbacks are set after activation and still see entry start, so the controller begins
    // its list in the following frame and not inside SetActive.
    g->state()->Complete = [&](TrackEntry& e) { completes += e.name() == "idle"; };
    g->state()->Start = [&](TrackEntry& e) { started.push_back(e.name() + (e.loop ? "+loop" : "")); };
    RunFrames(1, 0.5);
    ASSERT_NE(g->state()->GetCurrent(0), nullptr);
    EXPECT_EQ(g->state()->GetCurrent(0)->name(), "entry");
    RunFrames(1, 0.5);
    // The first two steps use up the one second of entry. Four more make two seconds, which is two
    // rounds of idle.
    RunFrames(4, 0.5);  // idle twice
    EXPECT_EQ(started, (std::vector<std::string>{"entry", "idle+loop"}));
    EXPECT_EQ(completes, 2);

    go->SetActive(false);  // back to the setup pose, no tracks
    EXPECT_EQ(g->state()->GetCurrent(0), nullptr);
    EXPECT_FLOAT_EQ(g->skeleton()->FindBone("root")->rotation, 0);
    started.clear();
    // Switching on again begins the list anew from entry, not from the idle loop that was playing
    // before.
    go->SetActive(true);
    RunFrames(1, 0.25);
    EXPECT_EQ(started, (std::vector<std::string>{"entry"}));

    // With no names the graphic's own starting animation plays.
    go->SetActive(false);
    controller->Animations.clear();
    g->startingAnimation = "wave";
    g->startingLoop = true;
    go->SetActive(true);
    // Unlike the controller's list, the starting animation is already on the track right after
    // activation, with no frame in between.
    ASSERT_NE(g->state()->GetCurrent(0), nullptr);
    EXPECT_EQ(g->state()->GetCurrent(0)->name(), "wave");
    EXPECT_TRUE(g->state()->GetCurrent(0)->loop);
}

}  // namespace

namespace {

// Mix times come from the pair table first and from defaultMix for pairs not listed there. The
// table starts out empty, so the change from entry to wave takes 0.5 seconds.
TEST_F(SkeletonUtilTest, BuiltDataHasAnEmptyMixTableAndMixesEveryPairByTheDefault) {
    Run("p = Host.SkeletonParam() p.pathSkeleton = 'Spine/hero' p.defaultMix = 0.5 "
        "g = Host.SkeletonUtil.CreateSkeletonGraphic(p)");
    auto* g = Eval<SkeletonGraphic*>("return g");
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->skeletonDataAsset->fromAnimation.empty());
    EXPECT_FLOAT_EQ(g->skeletonDataAsset->defaultMix, 0.5f);
    g->state()->SetAnimation(0, "entry", true);
    RunFrames(1, 0.5);
    TrackEntry* wave = g->state()->SetAnimation(0, "wave", true);
    ASSERT_NE(wave, nullptr);
    EXPECT_FLOAT_EQ(wave->mixDuration, 0.5f);
    RunFrames(1, 0.25);  // halfway through the mix: between entry's 45 and wave's 0 (the arm's own 10 aside)
    // The outgoing animation keeps running during the mix: entry is at 0.75 seconds by now, which
    // is 67.5 degrees. Half of the mix has passed and wave does not turn root, so half of that
    // angle remains, 33.75.
    EXPECT_NEAR(g->skeleton()->FindBone("root")->rotation, 0.5f * 67.5f, 1e-3);

    // A pair in the table overrides the default for that pair only, once the graphic is built again.
    g->skeletonDataAsset->fromAnimation.push_back({"wave", "idle", 0});
    // The state takes its mix times when the graphic is built, so a change to the table needs this
    // forced rebuild.
    ASSERT_TRUE(g->Initialize(true));
    g->state()->SetAnimation(0, "wave", true);
    RunFrames(1, 0.25);
    EXPECT_FLOAT_EQ(g->state()->SetAnimation(0, "idle", true)->mixDuration, 0);
    g->state()->SetAnimation(0, "wave", true);
    // The listed pair covers the change from wave to idle; a change into entry still takes the
    // default of 0.5.
    EXPECT_FLOAT_EQ(g->state()->SetAnimation(0, "entry", true)->mixDuration, 0.5f);
}

}  // namespace
