// A script loads an animator controller from the default package and drives an animator with it.
#include <gtest/gtest.h>

#include "BaseFrame/FileSystem/ContentFixture.h"
#include "platform/anim/AnimLua.h"
#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/lua/Lua.h"

using namespace Engine;

namespace {

// Builds a default package holding two looping clips and a controller, then brings it to a loaded
// state. The order matters: the files must be written before Pack(), and the package must be
// updated and complete before its environment is set up. Asset keys leave out the file endings, so
// the clip "Anim/idle" is the file Anim/idle.anim.json.
class AnimatorAssetTest : public FsTest::ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        RegisterAnimTypes();
        EasyLua::EasyLuaGlobal::AddPublisher(PublishAnim);
        WriteDefault();
        const auto root = src / "ResourceAsset";
        FsTest::WriteFile(root / "Anim/idle.anim.json", R"({"length":1,"wrapMode":"Loop","curves":[]})");
        FsTest::WriteFile(root / "Anim/walk.anim.json", R"({"length":0.5,"wrapMode":"Loop","curves":[]})");
        FsTest::WriteFile(root / "Anim/hero.controller.json",
                          R"({"parameters":[{"name":"mode","type":"Int","default":0}],
                              "states":[{"name":"Idle","clip":"Anim/idle"},{"name":"Walk","clip":"Anim/walk"}],
                              "defaultState":"Idle",
                              "transitions":[{"from":"Idle","to":"Walk",
                                              "conditions":[{"parameter":"mode","mode":"Equals","threshold":1}]}]})");
        Pack();
        InitRegistry();
        RunRoutine(Fs().GetDefaultDLC()->UpdateAsset());
        // Without a complete package the load below could not succeed, so the set-up stops here
        // instead of failing later in a less clear way.
        ASSERT_TRUE(Fs().GetDefaultDLC()->IsFileComplete());
        Await(Fs().SetUpDefaultDLCEnv());
    }
};

// The parameter mode starts at 0, so the animator stays in Idle, the default state. Setting it to
// 1 meets the Equals condition with threshold 1, and the transition leads to Walk within two
// frames.
TEST_F(AnimatorAssetTest, ScriptSetsALoadedControllerAndItsParametersDriveTheStates) {
    Engine::LogCapture log;
    auto* go = GameObject::Create("Hero");
    auto* animator = go->AddComponent<Animator>();
    Lua().SetGlobal("animator", animator);
    Lua().DoString(R"(
        local dlc = Host.Tarvik.FileSystem.Get():GetDefaultDLC()
        controller = dlc:GetObjectAsset("Anim/hero", "Engine.AnimatorController")
        animator.runtimeAnimatorController = controller
        clips = animator.animationClips.Count
    )", "load");
    // The captured log is printed on failure, since a load that went wrong inside the script would
    // otherwise show here as just a null controller.
    ASSERT_NE(animator->runtimeAnimatorController(), nullptr) << log.Dump();
    // One clip for each of the two states.
    EXPECT_EQ(Lua().GetGlobal<int>("clips"), 2);
    RunFrames(2);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().name, "Idle");
    Lua().DoString("animator:SetInteger('mode', 1) mode = animator:GetInteger('mode')", "drive");
    EXPECT_EQ(Lua().GetGlobal<int>("mode"), 1);
    RunFrames(2);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().name, "Walk");
    // Lua must get back an object equal to the one it assigned, not a wrapper that compares as
    // different.
    EXPECT_TRUE(Lua().Eval<bool>("return animator.runtimeAnimatorController == controller"));

    // Nil takes the controller away: parameters read as 0 again.
    Lua().DoString("animator.runtimeAnimatorController = nil mode = animator:GetInteger('mode')", "clear");
    EXPECT_EQ(animator->runtimeAnimatorController(), nullptr);
    EXPECT_EQ(Lua().GetGlobal<int>("mode"), 0);
}

}  // namespace
