/*
 * Plays a clip and checks that its animation events reach Lua methods, by way of
 * AnimatorEventHandle and of AnimationEventTrigger. Both add events to a clip that may be shared
 * by several objects, so the tests look at the clip's event list as well as at the calls made. The
 * Lua methods append to a global list named heard, which the fixture reads and empties between
 * steps. Frame steps are chosen so that playback crosses chosen event times and stops short of
 * others.
 */
#include <gtest/gtest.h>

#include "HUD/Components/AnimationEventTrigger.h"
#include "HUD/Components/AnimatorEventHandle.h"
#include "HUD/Components/ComponentsLua.h"
#include "ComponentsFixture.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/core/Debug.h"
#include "platform/ui/UILua.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

using namespace Engine;

namespace {

// Each method writes the object's name first, as in "A:hit:sword", so the tests can tell which
// object was called when several share one clip. The methods need the global table heard to exist
// already.
const char* kFighter = R"(---@class Fighter
Fighter = {}
function Fighter:OnHit(p) heard[#heard + 1] = self.gameObject.name .. ':hit:' .. tostring(p) end
function Fighter:OnLand(p) heard[#heard + 1] = self.gameObject.name .. ':land:' .. tostring(p) end
function Fighter:Boom() heard[#heard + 1] = self.gameObject.name .. ':boom' end
function Fighter:Bang() heard[#heard + 1] = self.gameObject.name .. ':bang' end
)";

// The controller's state keeps a raw pointer to the clip. Members are destroyed in reverse order
// of declaration, so attack has to stay declared before controller. The clip lasts one second and
// loops, and its own event at 0.25 has no matching method in the script, so it leaves no entry in
// heard.
class AnimationEventsTest : public ComponentsFixture {
protected:
    void SetUp() override {
        ComponentsFixture::SetUp();
        Run("heard = {}");
        Load(kFighter);
        attack = std::make_unique<AnimationClip>("Attack");
        attack->SetLength(1);
        attack->SetWrapMode(WrapMode::Loop);
        attack->AddEvent({0.25f, "Authored", "", 0, 0});
        controller = std::make_unique<AnimatorController>("c");
        controller->states.push_back({"Attack", attack.get(), 1, {}, {}});
    }
    // Reading also empties the list, so each expectation covers just the calls made since the
    // previous one.
    std::string Heard() {
        std::string s = Eval<std::string>("return table.concat(heard, ' ')");
        Run("heard = {}");
        return s;
    }
    // A fighter object: script, animator, event handle (published to Lua as the global `name`).
    AnimatorEventHandle* Fighter(const std::string& name) {
        auto* script = Bound(name, "Fighter.lua.txt", false);
        GameObject* go = script->gameObject();
        auto* animator = go->AddComponent<Animator>();
        animator->SetRuntimeAnimatorController(controller.get());
        auto* handle = go->AddComponent<AnimatorEventHandle>();
        handle->mLua = script;
        handle->mAni = animator;
        // Activation comes last, so whatever runs at that moment already finds the script, the
        // animator and the controller in place.
        go->SetActive(true);
        Lua().SetGlobal(name, handle);
        return handle;
    }
    std::unique_ptr<AnimationClip> attack;
    std::unique_ptr<AnimatorController> controller;
};

// A registered event carries the key "clip method time" as its string parameter, and the handle
// uses that key to find the method and the script's own parameter. Time 0 stands for the end of
// the clip, so OnLand is stored at 1 while its key still ends in 0.
TEST_F(AnimationEventsTest, RegisteredEventsCallTheScriptWithTheirParameter) {
    AnimatorEventHandle* a = Fighter("A");
    EXPECT_EQ(AnimatorEventHandle::EventKey("Attack", "OnHit", 0.5f), "Attack OnHit 0.5");
    Run("A:RegisterAnimationEvent('Attack', 'OnHit', 0.5, 'sword')");
    Run("A:RegisterAnimationEvent('Attack', 'OnLand', 0, 'ground')");  // at the clip's end
    Run("A:RegisterAnimationEvent('Missing', 'OnHit', 0.5, 'x')");     // no such clip: nothing
    // The authored event plus the two accepted registrations; the unknown clip added none.
    ASSERT_EQ(attack->events().size(), 3u);
    EXPECT_FLOAT_EQ(attack->events().back().time, 1);
    EXPECT_EQ(attack->events().back().stringParameter, "Attack OnLand 0");

    LogCapture log;
    // Same clip, method and time give the same key, so this call is logged and dropped. The first
    // parameter stays, which is why "sword" and not "again" is heard below.
    Run("A:RegisterAnimationEvent('Attack', 'OnHit', 0.5, 'again')");
    EXPECT_TRUE(log.Contains("[AnimtorEventHandle][RegisterAnimationEvent] -> 请勿在同一时间添加相同的回调:Attack OnHit 0.5"));
    EXPECT_EQ(attack->events().size(), 3u);

    // Playback goes from 0 to 0.6 and crosses OnHit at 0.5. The next step ends at 1.1, past the
    // clip's end at 1 but short of 0.5 in the second loop.
    RunFrames(1, 0.6);
    EXPECT_EQ(Heard(), "A:hit:sword");
    RunFrames(1, 0.5);
    EXPECT_EQ(Heard(), "A:land:ground");

    // A second handle on the same clip: each hears only its own keys.
    AnimatorEventHandle* b = Fighter("B");
    Run("B:RegisterAnimationEvent('Attack', 'OnHit', 0.75, 'axe')");
    // B moves from 0 to 0.9 and crosses 0.75. A is in a later loop and may add calls of its own,
    // so the text is searched instead of compared whole.
    RunFrames(1, 0.9);
    const std::string both = Heard();
    EXPECT_NE(both.find("B:hit:axe"), std::string::npos) << both;
    EXPECT_EQ(both.find("A:hit:axe"), std::string::npos) << both;
    // A key that was never registered calls nothing.
    b->OnAniEvent("Attack Unknown 1");
    EXPECT_EQ(Heard(), "");

    // Destroying a handle removes its own events only.
    Object::DestroyImmediate(a->gameObject());
    std::vector<std::string> left;
    for (const auto& e : attack->events()) left.push_back(e.functionName + "/" + e.stringParameter);
    EXPECT_EQ(left, (std::vector<std::string>{"Authored/", "OnAniEvent/Attack OnHit 0.75"}));
}

// Events are added once per time, not per trigger, but an event at one time calls all valid
// triggers on the object, including those set to another time.
TEST_F(AnimationEventsTest, TriggersAddOneEventPerTimeAndCallTheirFunction) {
    auto* script = Bound("T", "Fighter.lua.txt", false);
    GameObject* go = script->gameObject();
    auto* anim = go->AddComponent<Animation>();
    anim->AddClip(attack.get(), "Attack");
    anim->SetClip(attack.get());
    struct EventCase {
        const char* func;
        float time;
    } eventCases[] = {{"Boom", 0.5f}, {"Bang", 0.5f}, {"Boom", 0.8f}};
    for (const EventCase& s : eventCases) {
        auto* t = go->AddComponent<AnimationEventTrigger>();
        t->luaScript = script;
        t->anim = anim;
        t->funcName = s.func;
        t->triggeTime = s.time;
    }
    // Its time of 0.1 is crossed during playback, so an event or a call coming from it would show
    // up in the count or in the heard text.
    auto* invalid = go->AddComponent<AnimationEventTrigger>();  // no script: adds nothing, calls nothing
    invalid->anim = anim;
    invalid->funcName = "Boom";
    invalid->triggeTime = 0.1f;
    go->SetActive(true);
    RunFrames(1, 0.01);  // Start: the triggers add their events
    int triggers = 0;
    for (const auto& e : attack->events()) triggers += e.functionName == "OnAnimEventTrigger";
    EXPECT_EQ(triggers, 2);  // 0.5 once, 0.8
    // Playback reaches 0.61, past the event at 0.5 and short of 0.8. That single event produces
    // all three calls.
    RunFrames(1, 0.6);
    // Every trigger on the object receives the event; each calls its own function.
    EXPECT_EQ(Heard(), "T:boom T:bang T:boom");
}

}  // namespace
