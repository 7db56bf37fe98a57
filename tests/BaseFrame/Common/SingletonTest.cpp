/*
 * Checks when a component published as a singleton becomes reachable through its static slot and
 * when that slot returns to null. Each test adds components to game objects in the engine
 * fixture's world, then activates, destroys, unloads or shuts down and reads the slot again.
 */
#include <gtest/gtest.h>

#include "BaseFrame/Common/AndroidNativeHelper.h"
#include "BaseFrame/Common/CoManager.h"
#include "BaseFrame/Common/Singleton.h"
#include "BaseFrame/Common/SingletonObject.h"
#include "platform/core/GameObject.h"
#include "support/EngineFixture.h"

using namespace Tarvik;
using Engine::GameObject;

namespace {

class Manager : public Singleton<Manager> {};
class Facade : public SingletonObject<Facade> {};

class SingletonTest : public TestSupport::EngineFixture {};

TEST_F(SingletonTest, NothingBeforeAnInstanceWakes) {
    EXPECT_EQ(Manager::Get(), nullptr);
    EXPECT_EQ(Facade::Instance(), nullptr);
}

TEST_F(SingletonTest, LatestWakeWinsAndOnlyThePublishedOneClears) {
    auto* a = GameObject::Create("A")->AddComponent<Manager>();
    EXPECT_EQ(Manager::Get(), a);
    auto* b = GameObject::Create("B")->AddComponent<Manager>();
    EXPECT_EQ(Manager::Get(), b);
    Engine::Object::DestroyImmediate(a->gameObject());
    EXPECT_EQ(Manager::Get(), b);  // an older instance going away leaves the newer one published
    // Destroy, unlike DestroyImmediate above, takes effect with the frame, so the slot is read
    // only after RunFrames(1).
    Engine::Object::Destroy(b->gameObject());
    RunFrames(1);
    EXPECT_EQ(Manager::Get(), nullptr);
}

TEST_F(SingletonTest, InactiveObjectPublishesWhenItWakes) {
    auto* go = GameObject::Create("Inactive");
    // Deactivating before AddComponent keeps the component from waking, so adding it alone
    // publishes nothing.
    go->SetActive(false);
    auto* m = go->AddComponent<Manager>();
    EXPECT_EQ(Manager::Get(), nullptr);
    go->SetActive(true);
    EXPECT_EQ(Manager::Get(), m);
}

TEST_F(SingletonTest, InstanceAndGetAreTheSameSlot) {
    auto* f = GameObject::Create("F")->AddComponent<Facade>();
    EXPECT_EQ(Facade::Instance(), f);
    EXPECT_EQ(Singleton<Facade>::Get(), Facade::Instance());
}

TEST_F(SingletonTest, AndroidVariantIsTheNativeHelper) {
    // The component is added as the derived type but found through the slot of NativeHelper, the
    // type its callers use.
    auto* h = GameObject::Create("AndroidNativeHelper")->AddComponent<AndroidNativeHelper>();
    EXPECT_EQ(NativeHelper::Get(), h);
}

TEST_F(SingletonTest, CoManagerSurvivesSceneLoads) {
    auto* go = GameObject::Create("CoManager");
    auto* co = go->AddComponent<CoManager>();
    EXPECT_EQ(CoManager::Instance(), co);
    // The move to the DontDestroy scene happens in Start, so the active scene may be unloaded only
    // after one frame has run.
    EXPECT_NE(go->scene(), world->DontDestroyScene());
    RunFrames(1);  // Start
    EXPECT_EQ(go->scene(), world->DontDestroyScene());
    world->UnloadScene(world->ActiveScene());
    EXPECT_EQ(CoManager::Instance(), co);
}

TEST_F(SingletonTest, WorldShutdownClearsTheSlot) {
    GameObject::Create("A")->AddComponent<Manager>();
    // Nothing is destroyed by hand here, so the clearing has to come from the shutdown itself.
    world->Shutdown();
    EXPECT_EQ(Manager::Get(), nullptr);
}

}  // namespace
