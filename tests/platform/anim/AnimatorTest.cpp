/*
 * Drives an Animator with a controller parsed from JSON and checks which state it is in, which
 * callbacks run and when clip events fire. SetUp registers the test types, makes two clips in
 * code, resolves the controller's clip names to them and attaches the result to a new object. Clip
 * events and state callbacks both append to gLog, which Log returns and empties, so their relative
 * order can be compared as one string. The last test feeds broken controllers to the parser.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeInfo.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

std::vector<std::string> gLog;

class Listener : public MonoBehaviour {
public:
    void OnStep(std::string s) { gLog.push_back("event:" + s); }
};

// Created through the factory registered as "Test.EnterLogger", the name that the Walk and Jump
// states list. Idle lists no behaviour, so entering or leaving it logs nothing.
class EnterLogger : public StateMachineBehaviour {
public:
    void OnStateEnter(Animator&, const AnimatorStateInfo& info) override { gLog.push_back("enter:" + info.name); }
    void OnStateExit(Animator&, const AnimatorStateInfo& info) override { gLog.push_back("exit:" + info.name); }
};

// Jump reuses Idle's clip, and its way back to Idle has an exit time instead of a condition. The
// Any transition lets the trigger start a jump from whichever state is current.
const char* kController = R"({
  "parameters":[{"name":"mode","type":"Int","default":0},{"name":"jump","type":"Trigger"}],
  "states":[{"name":"Idle","clip":"idle"},{"name":"Walk","clip":"walk","behaviours":["Test.EnterLogger"]},
            {"name":"Jump","clip":"idle","behaviours":["Test.EnterLogger"]}],
  "defaultState":"Idle",
  "transitions":[{"from":"Idle","to":"Walk","conditions":[{"parameter":"mode","mode":"Equals","threshold":1}]},
                 {"from":"Walk","to":"Idle","conditions":[{"parameter":"mode","mode":"NotEqual","threshold":1}]},
                 {"from":"Any","to":"Jump","conditions":[{"parameter":"jump","mode":"If"}]},
                 {"from":"Jump","to":"Idle","exitTime":1}]})";

class AnimatorTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        static std::once_flag once;
        std::call_once(once, [] {
            RegisterAnimTypes();
            TypeInfo::Register<Listener, MonoBehaviour>("Test.Listener").Method("OnStep", &Listener::OnStep);
            StateMachineBehaviour::Register("Test.EnterLogger", [] { return std::make_unique<EnterLogger>(); });
        });
        Time::SetMaximumDeltaTime(10);
        gLog.clear();
        idle = std::make_unique<AnimationClip>("idle");
        idle->SetLength(1);
        idle->SetWrapMode(WrapMode::Loop);
        walk = std::make_unique<AnimationClip>("walk");
        walk->SetLength(0.5f);
        walk->SetWrapMode(WrapMode::Loop);
        std::string error;
        controller = AnimatorController::FromJson(
            kController, "hero.controller.json",
            [&](const std::string& n) { return n == "idle" ? idle.get() : n == "walk" ? walk.get() : nullptr; }, &error);
        ASSERT_TRUE(controller) << error;
        go = GameObject::Create("Hero");
        go->AddComponent<Listener>();
        animator = go->AddComponent<Animator>();
        animator->SetRuntimeAnimatorController(controller.get());
    }
    std::string Log() {
        std::string s;
        for (const auto& l : gLog) s += (s.empty() ? "" : " ") + l;
        gLog.clear();
        return s;
    }
    // Declared ahead of the controller, so the clips are destroyed after the controller that was
    // built from them.
    std::unique_ptr<AnimationClip> idle, walk;
    std::unique_ptr<AnimatorController> controller;
    GameObject* go = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, IntTransitionsTriggersAndStateBehaviours) {
    // The default state is already current before the first frame has run.
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().name, "Idle");
    // Three states but two clips: the one shared by Idle and Jump counts once.
    EXPECT_EQ(animator->animationClips().size(), 2u);
    RunFrames(1, 0.1);
    animator->SetInteger("mode", 1);
    EXPECT_EQ(animator->GetInteger("mode"), 1);
    animator->SetFloat("mode", 3);  // not a float parameter
    EXPECT_EQ(animator->GetInteger("mode"), 1);
    RunFrames(1, 0.1);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().name, "Walk");
    // Without an "exit:Idle", because that state has no behaviour to log it.
    EXPECT_EQ(Log(), "enter:Walk");
    animator->SetTrigger("jump");
    RunFrames(1, 0.1);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().name, "Jump");
    EXPECT_EQ(Log(), "exit:Walk enter:Jump");
    RunFrames(1, 0.1);  // the trigger was used up: no jump into Jump again
    EXPECT_EQ(Log(), "");
    // Jump has run for 0.1 s by now, so this step takes it to 1.1 s, past the end of its clip.
    RunFrames(1, 1.0);  // exit time 1 of the 1 s clip
    // The condition for Walk holds in this frame too, yet Idle is still current after it; the move
    // to Walk comes with the next frame.
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().name, "Idle");
    EXPECT_EQ(Log(), "exit:Jump");
    RunFrames(1, 0.1);  // mode is still 1
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().name, "Walk");
}

TEST_F(AnimatorTest, RebindMakesNewEventsFire) {
    RunFrames(1, 0.1);
    idle->AddEvent({0.5f, "OnStep", "half", 0, 0});
    // Moves the clip from 0.1 to 0.6, across the new event's time.
    RunFrames(1, 0.5);
    EXPECT_EQ(Log(), "");  // bound before the event was added
    animator->Rebind();
    // The event can be heard here only if Rebind also restarts the state: from 0 this step passes
    // 0.5, whereas going on from 0.6 to 1.2 would not.
    RunFrames(1, 0.6);
    EXPECT_EQ(Log(), "event:half");
    // From 0.6 to 1.6 the event's time is passed once, at 1.5.
    RunFrames(1, 1.0);
    EXPECT_EQ(Log(), "event:half");  // once per loop
    EXPECT_TRUE(animator->Play("Walk"));
    // An unknown state name is refused through the return value.
    EXPECT_FALSE(animator->Play("Fly"));
}

TEST(AnimatorControllerTest, ParseErrorsNameTheBadItem) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"states":[]})", "no states"},
        {R"({"states":[{"name":"A"},{"name":"A"}]})", "duplicate state A"},
        {R"({"states":[{"name":"A","clip":"nope"}]})", "state A: unknown clip \"nope\""},
        {R"({"states":[{"name":"A"}],"defaultState":"B"})", "unknown defaultState \"B\""},
        {R"({"states":[{"name":"A"}],"transitions":[{"to":"Z"}]})", "transition 0: unknown target state \"Z\""},
        {R"({"states":[{"name":"A"}],"transitions":[{"to":"A","conditions":[{"parameter":"p"}]}]})",
         "transition 0: unknown parameter p"},
        {R"({"parameters":[{"name":"p","type":"Long"}],"states":[{"name":"A"}]})", "parameter p: unknown type"},
    };
    for (const Case& c : cases) {
        std::string error;
        // No clip resolver is passed, so a state that names a clip fails as unknown, while the
        // states without one get as far as the later checks.
        EXPECT_FALSE(AnimatorController::FromJson(c.text, "x.controller.json", nullptr, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
