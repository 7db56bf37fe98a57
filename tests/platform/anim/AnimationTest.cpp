/*
 * Plays a JSON clip on actors with probe components and checks the curve values it writes and the
 * events it sends. SetUp registers the probe types and parses the clip; Actor then builds an
 * object whose Animation plays it. The probes append what they hear to gHeard, and Heard returns
 * and empties that list, so an expectation covers the frames run since the previous call. A
 * separate table test checks the parser's error messages.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeInfo.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

std::vector<std::string> gHeard;

// Receivers found by method name.
class HitProbe : public MonoBehaviour {
public:
    void OnHit(std::string what) { gHeard.push_back(gameObject()->name() + ".probe:" + what); }
    void OnCount(int n) { gHeard.push_back("count:" + std::to_string(n)); }
};
class HitEcho : public MonoBehaviour {
public:
    void OnHit(std::string what) { gHeard.push_back(gameObject()->name() + ".echo:" + what); }
    // Not touched by any method here: the clip's second curve writes it through the registered
    // field name.
    float level = 0;
};

void RegisterProbes() {
    // SetUp runs again for every test, but the types may stay registered for the whole process, so
    // the registration is done once.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterAnimTypes();
        TypeInfo::Register<HitProbe, MonoBehaviour>("Test.HitProbe")
            .Method("OnHit", &HitProbe::OnHit)
            .Method("OnCount", &HitProbe::OnCount);
        TypeInfo::Register<HitEcho, MonoBehaviour>("Test.HitEcho").Field("level", &HitEcho::level).Method("OnHit", &HitEcho::OnHit);
    });
}

// The Arm keys have tangents of 1 and so give a straight line; the level keys have none, which
// makes them flat. A curve without a path applies to the actor itself. The event at 0.25 has no
// receiver and must leave nothing in gHeard.
const char* kClip = R"({"length":1,"frameRate":30,"wrapMode":"Loop",
  "curves":[{"path":"Arm","type":"Engine.Transform","field":"localPosition.x","keys":[[0,0,1,1],[1,1,1,1]]},
            {"type":"Test.HitEcho","field":"level","keys":[[0,0],[1,10]]}],
  "events":[{"time":0,"functionName":"OnHit","stringParameter":"start"},
            {"time":0.5,"functionName":"OnHit","stringParameter":"mid"},
            {"time":1,"functionName":"OnHit","stringParameter":"end"},
            {"time":0.25,"functionName":"NoSuchMethod"}]})";

class AnimationTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        RegisterProbes();
        // The tests step up to 1 s in one frame; the raised cap keeps such a step from being cut
        // short.
        Time::SetMaximumDeltaTime(10);
        gHeard.clear();
        std::string error;
        clip = AnimationClip::FromJson(kClip, "Swing", &error);
        ASSERT_TRUE(clip) << error;
    }
    GameObject* Actor(const char* name) {
        auto* go = GameObject::Create(name);
        // The child must bear this name, since the clip's first curve finds its target by the path
        // "Arm".
        GameObject::Create("Arm")->transform()->SetParent(go->transform());
        // The probe is added before the echo, and the expected strings list the receivers in that
        // order.
        go->AddComponent<HitProbe>();
        go->AddComponent<HitEcho>();
        auto* anim = go->AddComponent<Animation>();
        // Every actor gets a pointer to the fixture's one clip, so a change to the clip concerns
        // all of them.
        anim->AddClip(clip.get(), "Swing");
        anim->SetClip(clip.get());
        return go;
    }
    std::string Heard() {
        std::string s;
        for (const auto& h : gHeard) s += (s.empty() ? "" : " ") + h;
        gHeard.clear();
        return s;
    }
    std::unique_ptr<AnimationClip> clip;
};

TEST_F(AnimationTest, ClipDrivesFieldsAndFiresEventsOncePerCrossing) {
    GameObject* go = Actor("A");
    RunFrames(1, 0.25);  // Start plays the default clip; the first step covers 0 .. 0.25
    EXPECT_EQ(Heard(), "A.probe:start A.echo:start");
    EXPECT_FLOAT_EQ(go->transform()->Find("Arm")->localPosition().x, 0.25f);
    // Cubic easing at t = 0.25 gives 3 * 0.0625 - 2 * 0.015625 = 0.15625, times the end value of
    // 10.
    EXPECT_FLOAT_EQ(go->GetComponent<HitEcho>()->level, 1.5625f);  // flat tangents: eased
    RunFrames(1, 0.25);  // reaches 0.5 exactly
    EXPECT_EQ(Heard(), "A.probe:mid A.echo:mid");
    RunFrames(1, 0.25);
    EXPECT_EQ(Heard(), "");
    RunFrames(1, 0.5);  // over the end into the next loop: end, then start again
    EXPECT_EQ(Heard(), "A.probe:end A.echo:end A.probe:start A.echo:start");
    // Clip time goes from 1.25 to 2.25, so it passes mid at 1.5, then end and the next loop's
    // start at 2.
    RunFrames(1, 1.0);  // a whole loop in one step
    EXPECT_EQ(Heard(), "A.probe:mid A.echo:mid A.probe:end A.echo:end A.probe:start A.echo:start");
    auto* anim = go->GetComponent<Animation>();
    EXPECT_TRUE(anim->IsPlaying("Swing"));
    anim->Stop();
    RunFrames(2, 0.5);
    EXPECT_EQ(Heard(), "");
}

TEST_F(AnimationTest, OnceEndsAtTheEndAndAddedEventsReachEveryUser) {
    clip->SetWrapMode(WrapMode::Once);
    GameObject* a = Actor("A");
    GameObject* b = Actor("B");
    RunFrames(1, 0.1);
    // Drops the start events, which are not under test here.
    Heard();
    clip->AddEvent({0.7f, "OnCount", "", 0, 7});  // the shared clip: both players see it
    // The step from 0.1 to 0.8 passes both 0.5 and 0.7. HitEcho has no OnCount, so the count
    // appears once per actor.
    RunFrames(1, 0.7);
    EXPECT_EQ(Heard(), "A.probe:mid A.echo:mid count:7 B.probe:mid B.echo:mid count:7");
    RunFrames(1, 0.5);  // past the end: the end event once, then stopped
    EXPECT_EQ(Heard(), "A.probe:end A.echo:end B.probe:end B.echo:end");
    EXPECT_FALSE(a->GetComponent<Animation>()->isPlaying());
    // The last pose stays on the object after the clip has stopped.
    EXPECT_FLOAT_EQ(b->transform()->Find("Arm")->localPosition().x, 1);
    RunFrames(3, 0.5);
    EXPECT_EQ(Heard(), "");
    EXPECT_TRUE(a->GetComponent<Animation>()->Play("Swing"));
    EXPECT_FALSE(a->GetComponent<Animation>()->Play("Missing"));
    // Playing a finished clip begins again at 0, which is why the start event is heard once more.
    RunFrames(1, 0.1);
    EXPECT_EQ(Heard(), "A.probe:start A.echo:start");
}

TEST(AnimationClipTest, ParseErrorsNameTheBadItem) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"[1]", "not a JSON object"},
        {R"({"length":-1})", "length"},
        {R"({"wrapMode":"Sometimes"})", "unknown wrapMode \"Sometimes\""},
        {R"({"curves":[{"type":"T"}]})", "curve 0: needs a type and a field"},
        {R"({"curves":[{"type":"T","field":"f","keys":[[0,"a"]]}]})", "curve 0 (f): a key"},
        {R"({"events":[{"time":1}]})", "event 0: needs a finite time and a functionName"},
        {R"({"length":1,)", "not a JSON object"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AnimationClip::FromJson(c.text, "bad.anim.json", &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // A search that may match at position 0 alone: the message has to begin with the name
        // given to the parser.
        EXPECT_EQ(error.rfind("bad.anim.json: ", 0), 0u) << error;
    }
}

}  // namespace
