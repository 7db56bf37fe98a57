/*
 * Checks skeleton parsing, posing, animation playback and mesh building against numbers that can
 * be worked out by hand. The fixture parses the atlas first, because the skeleton's region names
 * are looked up in it, and the tests build Skeleton and AnimationState objects over the shared
 * data. AnimationState::Update moves time on and fires the callbacks, Apply writes local bone and
 * slot values, and UpdateWorldTransform turns those into world positions. The last test plays the
 * same clips with and without their prepared curves and wants equal bits.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <tuple>

#include "platform/assets/TextAsset.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/skeleton/SkeletonGraphic.h"
#include "platform/skeleton/SkeletonMesh.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

// An arm: shoulder at the origin, elbow 10 along it, a hand region 2 x 2 at the elbow's end (10 further).
const char* kArm = R"({"format":"tarvik-skel 1",
  "bones":[{"name":"hand","parent":"elbow","x":10},{"name":"root"},{"name":"elbow","parent":"root","x":10}],
  "slots":[{"name":"hand","bone":"hand","attachment":"hand","color":[1,0.5,1,1]}],
  "skins":{"default":{"hand":{"hand":{"region":"hand","width":2,"height":2}}}},
  "events":{"step":{"int":3,"string":"left"}},
  "animations":{
    "entry":{"bones":{"root":{"rotate":[[0,0],[1,90]]}}},
    "idle":{"bones":{"elbow":{"rotate":[[0,0],[0.5,90],[1,0]]}},"events":[[0.5,"step"]]},
    "bend":{"bones":{"root":{"rotate":[[0,60],[1,60]]}}}}})";
// The region is 16 x 16 texels but the hand attachment is 2 x 2 units: the drawn size comes from
// the attachment, the region gives only the texture coordinates.
const char* kAtlas = "page arm.png 64 32\nregion hand 0 0 16 16\n";

class SkeletonTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Lets a frame of up to 10 s through, so RunFrames(1, 1.0) reaches the end of entry in one
        // step.
        Time::SetMaximumDeltaTime(10);
        std::string error;
        atlas = Atlas::Parse(kAtlas, &error);
        ASSERT_TRUE(atlas) << error;
        auto d = SkeletonData::Parse(kArm, atlas.get(), &error);
        ASSERT_TRUE(d) << error;
        data = std::move(d);
    }
    // Declared before data and so destroyed after it; Parse was given only a raw pointer to the
    // atlas.
    std::unique_ptr<Atlas> atlas;
    std::shared_ptr<const SkeletonData> data;
};

TEST_F(SkeletonTest, ParseErrorsNameTheBadItem) {
    // error is a fragment that the message must contain, not the whole text. Two cases tell number
    // faults apart: 1e999 overflows a double and fails as JSON, while "1" is valid JSON and is
    // refused by the bone's own check.
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"format":"other"})", "format is not \"tarvik-skel 1\""},
        {R"({"format":"tarvik-skel 1","bones":[{"name":"a","parent":"zz"}]})", "bone a: unknown parent zz"},
        {R"({"format":"tarvik-skel 1","bones":[{"name":"a","parent":"b"},{"name":"b","parent":"a"}]})",
         "bone a: its parents form a cycle"},
        {R"({"format":"tarvik-skel 1","bones":[{"name":"a"},{"name":"a"}]})", "duplicate bone a"},
        {R"({"format":"tarvik-skel 1","bones":[{"name":"a","x":1e999}]})", "not valid JSON"},
        {R"({"format":"tarvik-skel 1","bones":[{"name":"a","x":"1"}]})", "bone a: x is not a finite number"},
        {R"({"format":"tarvik-skel 1","bones":[{"name":"a"}],"slots":[{"name":"s","bone":"a"}],
            "skins":{"default":{"s":{"x":{"region":"nope"}}}}})", "attachment s/x: unknown region nope"},
        {R"({"format":"tarvik-skel 1","bones":[{"name":"a"}],"animations":{"run":{"bones":{"q":{}}}}})",
         "animation run: unknown bone q"},
        {R"({"format":"tarvik-skel 1","bones":[{"name":"a"}],"animations":{"run":{"events":[[0,"boom"]]}}})",
         "animation run, events: unknown event boom"},
        {R"({"format":"tarvik-skel 1","bones":[{"name":"a"}],"animations":{"run":{"bones":{"a":{"rotate":[[1,0],[0,1]]}}}}})",
         "animation run, bone a, rotate: key times go back"},
        {R"({"format":"tarvik-skel 1","bones":[{"na)", "not valid JSON (truncated?)"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so text left by the previous one can't satisfy the search.
        std::string error;
        EXPECT_FALSE(SkeletonData::Parse(c.json, atlas.get(), &error)) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // Messages count the lines of the atlas text from 1. In the second case the region spans 0 to
    // 9 on a page 8 wide, so it leaves the page.
    struct AtlasCase {
        const char* text;
        const char* error;
    } atlases[] = {
        {"region a 0 0 1 1\n", "line 1: a region before any page"},
        {"page p.png 8 8\nregion a 0 0 9 1\n", "line 2: region a leaves its page"},
        {"page p.png 8 8\nregion a 0 0 1 1\nregion a 1 1 1 1\n", "line 3: duplicate region a"},
        {"page p.png 8\n", "line 1: a page is"},
        {"page p.png 8 8\nsprite a\n", "line 2: unknown line \"sprite\""},
        {"", "no pages"},
    };
    for (const AtlasCase& c : atlases) {
        std::string error;
        EXPECT_FALSE(Atlas::Parse(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(SkeletonTest, TwoBoneArmAtNinetyDegreesPutsTheHandAbove) {
    Skeleton sk(data);
    // kArm lists hand before elbow and root, so this order comes from sorting in the parser. A
    // parent must come first for its world transform to be ready when the child needs it.
    ASSERT_EQ(sk.bones().front().data->name, "root");  // parents first
    // The elbow goes to (0, 10) and the hand 10 further, to (0, 20). Rotation is a plain field, so
    // the world values follow only at the next UpdateWorldTransform.
    sk.FindBone("root")->rotation = 90;
    sk.UpdateWorldTransform();
    const Bone* hand = sk.FindBone("hand");
    EXPECT_NEAR(hand->worldX, 0, 1e-4);
    EXPECT_NEAR(hand->worldY, 20, 1e-4);
    // Rotations add down the chain: 90 - 90 = 0, so the forearm runs along x from the elbow at (0,
    // 10) to (10, 10).
    sk.FindBone("elbow")->rotation = -90;  // then bent back to the right
    sk.UpdateWorldTransform();
    EXPECT_NEAR(hand->worldX, 10, 1e-4);
    EXPECT_NEAR(hand->worldY, 10, 1e-4);

    std::vector<UIVertex> quads;
    BuildSkeletonQuads(sk, atlas.get(), Color::white(), quads);
    // One slot with one region attachment gives four vertices; 0 is the bottom left corner and 2
    // the top right.
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_NEAR(quads[0].position.x, 9, 1e-4);  // bottom-left of the 2 x 2 region around the hand
    EXPECT_NEAR(quads[0].position.y, 9, 1e-4);
    EXPECT_NEAR(quads[2].position.x, 11, 1e-4);
    EXPECT_NEAR(quads[2].position.y, 11, 1e-4);
    EXPECT_FLOAT_EQ(quads[2].uv0.x, 0.25f);  // 16 of 64
    // The region touches the top of the 32 texel high page, where v is 1; its lower edge is at 1 -
    // 16 / 32 = 0.5.
    EXPECT_FLOAT_EQ(quads[2].uv0.y, 1);
    EXPECT_FLOAT_EQ(quads[0].uv0.y, 0.5f);
    EXPECT_FLOAT_EQ(quads[0].color.g, 0.5f);  // the slot's colour
}

TEST_F(SkeletonTest, EntryOnceThenIdleLoopingWithEvents) {
    // With a default mix of 0 idle replaces entry at once, so end:entry is logged straight before
    // start:idle.
    AnimationState state(data, 0);
    std::vector<std::string> log;
    state.Start = [&](TrackEntry& e) { log.push_back("start:" + e.name()); };
    state.Complete = [&](TrackEntry& e) { log.push_back("complete:" + e.name()); };
    state.End = [&](TrackEntry& e) { log.push_back("end:" + e.name()); };
    state.Event = [&](TrackEntry& e, const EventData& ev) {
        log.push_back("event:" + e.name() + ":" + ev.name + ":" + std::to_string(ev.intValue) + ":" + ev.stringValue);
    };
    ASSERT_TRUE(state.SetAnimation(0, "entry", false));
    // Queued behind entry with no extra delay, so it starts when entry completes at 1 s.
    ASSERT_TRUE(state.AddAnimation(0, "idle", true, 0));
    // An unknown name fails without touching the track: entry plays on and the log shows no trace
    // of the call.
    EXPECT_FALSE(state.SetAnimation(0, "missing", true));
    Skeleton sk(data);
    state.Update(0.5f);
    state.Apply(sk);
    // Halfway between the keys (0, 0) and (1, 90).
    EXPECT_FLOAT_EQ(sk.FindBone("root")->rotation, 45);
    state.Update(0.5f);  // entry ends, idle starts
    state.Update(0.5f);
    state.Update(1.0f);  // through idle's end to the middle of its second loop
    // Idle's time goes 0, 0.5, 1.5. The step key at 0.5 fires in the update that lands on it, the
    // loop completes at 1, and the key fires again at 1.5. A key exactly at the time reached thus
    // belongs to that update, and a loop reports complete but not end.
    EXPECT_EQ(log, (std::vector<std::string>{"start:entry", "complete:entry", "end:entry", "start:idle",
                                             "event:idle:step:3:left", "complete:idle", "event:idle:step:3:left"}));
    // The skeleton still holds 45 from the first Apply, so Apply has to put bones the clip doesn't
    // key back to their setup values.
    state.Apply(sk);
    EXPECT_FLOAT_EQ(sk.FindBone("root")->rotation, 0);  // idle does not key the root
    log.clear();
    // Idle is cut off in mid-loop, so it ends without another complete.
    state.ClearTracks();
    EXPECT_EQ(log, (std::vector<std::string>{"end:idle"}));
    // The last Apply left the elbow at 90; the setup pose straightens the arm, which puts the hand
    // at 10 + 10 = 20.
    sk.SetToSetupPose();
    sk.UpdateWorldTransform();
    EXPECT_NEAR(sk.FindBone("hand")->worldX, 20, 1e-4);
}

TEST_F(SkeletonTest, MixingHalfwayGivesTheMeanAngle) {
    AnimationState state(data, 0);
    state.SetMix("entry", "bend", 1);
    state.SetAnimation(0, "entry", false);
    state.Update(1);  // entry at 90
    state.SetAnimation(0, "bend", false);
    // Half of the 1 s mix. Entry doesn't loop and holds 90 past its end, and bend is flat at 60,
    // so the expected mean of 75 doesn't depend on either clip's time.
    state.Update(0.5f);
    // This skeleton never saw entry applied alone, so the old clip's share must come from the
    // track and not from an earlier pose.
    Skeleton sk(data);
    state.Apply(sk);
    EXPECT_NEAR(sk.FindBone("root")->rotation, (90 + 60) / 2.f, 1e-4);
    // 0.5 + 0.6 = 1.1 s is past the mix, so entry is dropped and bend alone sets the angle.
    state.Update(0.6f);  // mix over
    state.Apply(sk);
    EXPECT_NEAR(sk.FindBone("root")->rotation, 60, 1e-4);
    EXPECT_FALSE(state.GetCurrent(0)->mixingFrom);
}

TEST_F(SkeletonTest, GraphicMeshFromTheRegionsAndMissingData) {
    TextAsset skel("arm.skel", kArm), atlasText("arm.atlas", kAtlas);
    auto atlasAsset = std::make_unique<AtlasAsset>();
    atlasAsset->atlasFile = &atlasText;
    auto asset = std::make_unique<SkeletonDataAsset>();
    asset->scale = 1 / SkeletonGraphic::kMeshScale;  // UI units: skeleton units again
    asset->skeletonJSON = &skel;
    asset->atlasAssets.push_back(atlasAsset.get());
    auto* go = GameObject::Create("Arm");
    go->AddComponent<RectTransform>();
    auto* g = go->AddComponent<SkeletonGraphic>();
    g->skeletonDataAsset = asset.get();
    // Set before Initialize, which is what starts it.
    g->startingAnimation = "entry";
    ASSERT_TRUE(g->Initialize(true));
    RunFrames(1, 1.0);  // entry at its end: the root turned 90 degrees
    VertexHelper vh;
    g->SetColor({1, 1, 1, 0.5f});
    g->OnPopulateMesh(vh);
    ASSERT_EQ(vh.currentVertCount(), 4);
    UIVertex v;
    vh.PopulateUIVertex(v, 0);
    // The corner (-1, -1) turned by 90 degrees is (1, -1); added to the hand at (0, 20) it gives
    // (1, 19).
    EXPECT_NEAR(v.position.x, 1, 1e-4);  // the hand at (0, 20), its region turned with it
    EXPECT_NEAR(v.position.y, 19, 1e-4);
    EXPECT_FLOAT_EQ(v.color.a, 0.5f);
    // Two triangles share the four vertices.
    EXPECT_EQ(vh.currentIndexCount(), 6);

    // Must exist before Initialize fails, or the message would go uncaught.
    LogCapture log;
    auto empty = std::make_unique<SkeletonDataAsset>();
    auto* g2 = GameObject::Create("None")->AddComponent<SkeletonGraphic>();
    g2->skeletonDataAsset = empty.get();
    EXPECT_FALSE(g2->Initialize(true));
    EXPECT_TRUE(log.Contains("no skeleton text"));
    // vh still holds the first graphic's four vertices, so a count of 0 shows that the mesh is
    // cleared even when there is no skeleton to draw.
    g2->OnPopulateMesh(vh);
    EXPECT_EQ(vh.currentVertCount(), 0);
}

// Clips with every key shape (none, one, clamped ends, a long curve), slot timelines, two clips keying the same
// bone properties (mixed in one pass) and one keying others (the old pose fades out).
const char* kPoses = R"({"format":"tarvik-skel 1",
  "bones":[{"name":"root","y":2},{"name":"arm","parent":"root","x":4,"rotation":15},
           {"name":"leg","parent":"root","x":-3,"scaleX":2},{"name":"tail","parent":"arm","x":5,"rotation":-30}],
  "slots":[{"name":"body","bone":"arm","attachment":"a"},{"name":"fin","bone":"tail","attachment":"c"}],
  "skins":{"default":{"body":{"a":{"width":2,"height":3},"b":{"width":4,"height":1}},
                      "fin":{"c":{"width":1,"height":1}}}},
  "animations":{
    "walk":{"bones":{"root":{"rotate":[[0.2,10],[0.6,40],[0.9,-5]],"translate":[]},
                     "arm":{"translate":[[0,0,0],[1.1,3,-2]]},
                     "leg":{"scale":[[0,1,1],[0.1,1.2,0.9],[0.2,0.7,1],[0.3,1,1.3],[0.4,1.1,1],[0.5,0.9,0.8],
                                     [0.6,1,1],[0.7,1.4,1.1],[0.8,1,1],[0.9,0.6,1.2],[1.3,1,1]]},
                     "tail":{"rotate":[[0.5,25]]}},
            "slots":{"body":{"color":[[0,1,1,1,1],[1,0.2,0.5,0.9,0.4]],"attachment":[[0.3,"b"],[0.8,"a"]]}}},
    "run":{"bones":{"root":{"rotate":[[0,-20],[0.7,35]],"translate":[[0,1,1],[0.4,-1,2]]},
                    "arm":{"translate":[[0.1,2,2],[0.5,-3,0],[0.8,1,1]]},
                    "leg":{"scale":[[0,1.5,0.5],[1,0.5,1.5]]},
                    "tail":{"rotate":[[0,0],[0.25,70],[0.5,0]]}},
           "slots":{"fin":{"color":[[0,1,0,0,1],[0.6,0,0,1,0.5]]}}},
    "wave":{"bones":{"tail":{"rotate":[[0,0],[0.3,-60],[0.6,0]]},"leg":{"translate":[[0,0,0],[0.6,0,4]]}}}}})";

// Bones and slots exactly (bit for bit), with the frame that differed.
void ExpectSamePose(const Skeleton& got, const Skeleton& want, const std::string& where) {
    // Comparing bits is stricter than ==, which takes 0 and -0 as equal.
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    // A failed ASSERT leaves only this function, so the caller's loops carry on with the next pair
    // or frame.
    for (size_t i = 0; i < want.bones().size(); ++i) {
        const Bone &g = got.bones()[i], &w = want.bones()[i];
        const float gv[] = {g.x, g.y, g.rotation, g.scaleX, g.scaleY};
        const float wv[] = {w.x, w.y, w.rotation, w.scaleX, w.scaleY};
        for (int k = 0; k < 5; ++k)
            ASSERT_EQ(bits(gv[k]), bits(wv[k]))
                << where << ", bone " << w.data->name << ", value " << k << ": " << gv[k] << " vs " << wv[k];
    }
    for (size_t i = 0; i < want.slots().size(); ++i) {
        const Slot &g = got.slots()[i], &w = want.slots()[i];
        const float gc[] = {g.color.r, g.color.g, g.color.b, g.color.a};
        const float wc[] = {w.color.r, w.color.g, w.color.b, w.color.a};
        for (int k = 0; k < 4; ++k) ASSERT_EQ(bits(gc[k]), bits(wc[k])) << where << ", slot " << i << ", colour " << k;
        // Compared by name because the twins use separate data objects; the conditional covers a
        // slot with nothing attached.
        ASSERT_EQ(g.attachment ? g.attachment->name : "", w.attachment ? w.attachment->name : "") << where;
    }
}

TEST_F(SkeletonTest, PreparedCurvesPoseBitForBitAsTimelineByTimeline) {
    std::string error;
    // No atlas is needed because no attachment in kPoses names a region.
    std::shared_ptr<const SkeletonData> fast = SkeletonData::Parse(kPoses, nullptr, &error);
    ASSERT_TRUE(fast) << error;
    auto plainData = std::make_shared<SkeletonData>(*fast);
    // Without prepared curves a clip is posed from its timelines, which is the reference result.
    // The parsed data is const, so the curves are cleared in a copy.
    for (SkeletonClip& clip : plainData->animations) clip.curves = {};
    std::shared_ptr<const SkeletonData> plain = plainData;

    // Each actor has a twin over the plain data. The first two play in step (the second reuses the clip samples
    // the first left), the third three frames behind (every clip sampled anew in turn).
    struct Actor {
        Skeleton skeleton;
        AnimationState state;
        int lag;
        // Mixes last 0.3 s unless set here: 0.5 s from walk to run and 0.4 s from walk to walk.
        Actor(const std::shared_ptr<const SkeletonData>& d, int lag) : skeleton(d), state(d, 0.3f), lag(lag) {
            state.SetMix("walk", "run", 0.5f);
            state.SetMix("walk", "walk", 0.4f);
        }
    };
    std::vector<Actor> actors;
    for (const int lag : {0, 0, 3}) {
        // Fast at the even index, its plain twin right after it; the comparison below relies on
        // this pairing.
        actors.emplace_back(fast, lag);
        actors.emplace_back(plain, lag);
    }
    // walk; then run mixed in (same bone properties); wave (others: walk's fade out); walk into walk; and a second
    // track over all of it.
    const auto script = [](AnimationState& s, int frame) {
        // At 0.07 s a frame the gaps let each mix on track 0 finish before the next begins: walk
        // into walk at frame 46 takes 0.4 s, and the six updates before frame 52 make 0.42 s.
        switch (frame) {
            case 0: s.SetAnimation(0, "walk", true); break;
            case 12: s.SetAnimation(0, "run", true); break;
            case 20: s.SetAnimation(1, "wave", false); break;
            case 28: s.SetAnimation(0, "wave", true); break;
            case 40: s.SetAnimation(0, "walk", false); break;
            case 46: s.SetAnimation(0, "walk", true); break;
            case 52: s.SetAnimation(0, "run", false); break;
            default: break;
        }
    };
    for (int frame = 0; frame < 80; ++frame) {
        for (Actor& a : actors) {
            // A lagging actor runs the same script by its own frame count. Until it starts, both
            // twins hold the setup pose and compare equal.
            const int f = frame - a.lag;
            if (f < 0) continue;
            // Before Update, so a new animation gets this frame's 0.07 s too.
            script(a.state, f);
            a.state.Update(0.07f);
            a.state.Apply(a.skeleton);
        }
        for (size_t i = 0; i < actors.size(); i += 2)
            ExpectSamePose(actors[i].skeleton, actors[i + 1].skeleton,
                           "frame " + std::to_string(frame) + ", actor " + std::to_string(i / 2));
    }
    // The long curve (searched, not scanned) between its keys: 0 (1, 1), 0.1 (1.2, 0.9) ... 0.3 (1, 1.3),
    // 0.4 (1.1, 1), 0.5 (0.9, 0.8) ... 0.9 (0.6, 1.2), 1.3 (1, 1); the setup scale is (2, 1).
    Skeleton posed(fast);
    AnimationState state(fast, 0.3f);
    state.SetAnimation(0, "walk", true);
    state.Update(0);
    // Keyed scale multiplies the setup scale, hence the factor 2 on x. At 1.0 the time is a
    // quarter of the way from 0.9 to 1.3, so x is 0.6 + 0.4 / 4 = 0.7 and y is 1.2 - 0.2 / 4 =
    // 1.15.
    for (const auto& [time, scaleX, scaleY] : {std::tuple{0.05f, 2 * 1.1f, 0.95f}, {0.35f, 2 * 1.05f, 1.15f},
                                               {0.45f, 2 * 1.f, 0.9f}, {1.0f, 2 * 0.7f, 1.15f}}) {
        // Setting the time directly samples exactly there, with no rounding from summed steps. All
        // four times lie within walk's first loop of 1.3 s.
        state.GetCurrent(0)->trackTime = time;
        state.Apply(posed);
        EXPECT_NEAR(posed.FindBone("leg")->scaleX, scaleX, 1e-4) << time;
        EXPECT_NEAR(posed.FindBone("leg")->scaleY, scaleY, 1e-4) << time;
    }
    // The mixes took both paths.
    state.Update(0.1f);
    state.SetAnimation(0, "run", true);
    state.Update(0.1f);
    state.Apply(posed);
    // Read 0.1 s into the 0.5 s mix. Walk and run list the same five bone properties, though
    // walk's root translate has no keys.
    EXPECT_TRUE(state.GetCurrent(0)->mixSameBones);
    state.SetAnimation(0, "wave", true);
    state.Update(0.1f);
    state.Apply(posed);
    EXPECT_FALSE(state.GetCurrent(0)->mixSameBones);
    // Wave keys only the tail's rotation and the leg's translation, so run's root, arm and leg
    // scale values have no partner and must fade out on their own.
    EXPECT_FALSE(state.GetCurrent(0)->fadeFromOnly.empty());
}

}  // namespace
