// The dragon animation driver: keys in one frame in their order, the reset event, too few effect objects.
#include <gtest/gtest.h>

#include "TestDrAnime/TestDrAnime.h"
#include "platform/anim/AnimTypes.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/TypeInfo.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

// The parameter starts at 0, so both animators read 0 until a key writes to them. Tests look at
// the parameter, not at the playing state.
const char* kController = R"({"parameters":[{"name":"DragonState","type":"Int","default":0}],
  "states":[{"name":"Idle"}],"defaultState":"Idle"})";

class TestDrAnimeTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        RegisterAnimTypes();
        RegisterTestDrAnimeTypes();
        std::string error;
        controller = AnimatorController::FromJson(kController, "dragon.controller.json", nullptr, &error);
        ASSERT_TRUE(controller) << error;
        driver = GameObject::Create("Driver")->AddComponent<TestDrAnime>();
        // The first pass finds animator empty and fills it; the second finds it set and fills
        // animator1. "Dragon" is therefore the first animator.
        for (const char* name : {"Dragon", "Dragon1"}) {
            auto* a = GameObject::Create(name)->AddComponent<Animator>();
            a->SetRuntimeAnimatorController(controller.get());
            (driver->animator ? driver->animator1 : driver->animator) = a;
        }
        // The effects start inactive, so an active one was switched on by a key.
        for (int i = 0; i < 3; ++i) {
            auto* go = GameObject::Create("fx" + std::to_string(i));
            go->SetActive(false);
            driver->gos.emplace_back(go);
        }
    }
    // All keys go down before a single frame, so the driver meets them together. The release gets
    // a frame of its own, so the same key counts as a new press next time.
    void Press(std::initializer_list<KeyCode> keys) {
        for (KeyCode k : keys) Input::InjectKey(k, true);
        RunFrames(1);
        for (KeyCode k : keys) Input::InjectKey(k, false);
        RunFrames(1);
    }
    std::pair<int, int> States() const {
        return {driver->animator->GetInteger("DragonState"), driver->animator1->GetInteger("DragonState")};
    }
    bool Active(int i) const { return driver->gos[i]->activeSelf(); }

    // Animators are given a raw pointer, so the fixture holds the controller for the whole test.
    std::shared_ptr<AnimatorController> controller;
    TestDrAnime* driver = nullptr;
};

TEST_F(TestDrAnimeTest, KeysSetTheStateOnBothAnimatorsInTheirOrder) {
    EXPECT_EQ(States(), std::make_pair(0, 0));
    // P is injected before Q and still wins with 3 over Q's 2, so the driver's own order of checks
    // decides, not the order of the presses.
    Press({KeyCode::P, KeyCode::Q});  // one frame: Q first, then P wins
    EXPECT_EQ(States(), std::make_pair(3, 3));
    EXPECT_TRUE(Active(0));
    EXPECT_FALSE(Active(1));
    EXPECT_TRUE(Active(2));
    Press({KeyCode::S});
    EXPECT_EQ(States(), std::make_pair(1, 1));
    // Moves the state to 2, so the 1 expected after L and A must be a new write and not left over
    // from S.
    Press({KeyCode::Q});
    EXPECT_EQ(States(), std::make_pair(2, 2));
    Press({KeyCode::L, KeyCode::A});
    EXPECT_EQ(States(), std::make_pair(1, 1));

    // The animation event resets the first animator only.
    LogCapture log;
    // Looked up by name, as an animation event would call it, so renaming the method breaks this
    // test.
    const MethodInfo* reset = TypeInfo::Get<TestDrAnime>()->FindMethod("RestDragonState");
    ASSERT_TRUE(reset);
    reset->Invoke(driver, nullptr);
    // The second animator keeps the 1 from the last key press.
    EXPECT_EQ(States(), std::make_pair(0, 1));
    EXPECT_TRUE(log.Contains("DragonState", LogType::Error));
}

TEST_F(TestDrAnimeTest, TooFewEffectObjectsAreLoggedAndTheAnimatorsStillSet) {
    driver->gos.resize(2);
    LogCapture log;
    Press({KeyCode::Q});
    EXPECT_EQ(States(), std::make_pair(2, 2));
    // Object 0 exists but stays off: with fewer than three objects the effects are left alone,
    // while both animators still get 2.
    EXPECT_FALSE(Active(0));
    EXPECT_TRUE(log.Contains("TestDrAnime: gos holds 2 objects, 3 are needed", LogType::Error));
    // No animators at all: nothing to set, nothing breaks.
    driver->animator.reset();
    driver->animator1.reset();
    driver->gos.clear();
    // Nothing is left to check; the test passes if the frame runs through with empty references
    // and an empty list.
    Press({KeyCode::P});
}

}  // namespace
