// Delayed appearance: Delay hides its object and shows it later, DelayCo hides a "Root" of its children after each
// enable, TextAnimation shows a number; driven on a manual clock, from C++ and from scripts.
#include <gtest/gtest.h>

#include <string>

#include "Effects/Delay.h"
#include "Effects/DelayCo.h"
#include "Effects/EffectsLua.h"
#include "Effects/TextAnimation.h"
#include "HUD/EasyLua/ScriptHostFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/UILua.h"

using namespace Engine;

namespace {

constexpr double kDt = 0.005;

class DelayTest : public ScriptHostFixture {
protected:
    void SetUp() override {
        ScriptHostFixture::SetUp();
        RegisterDelayEffectTypes();
        EasyLua::EasyLuaGlobal::AddPublisher(Engine::PublishUI);
        EasyLua::EasyLuaGlobal::AddPublisher(PublishDelayEffects);
    }
    double Now() { return world->time().time; }
    // Runs frames of kDt until the clock passes `t` seconds after `origin`.
    void RunTo(double origin, double t) {
        while (Now() < origin + t - 1e-9) RunFrames(1, kDt);
    }
};

TEST_F(DelayTest, DelayHidesAtStartShowsLaterAndHidesAgainOnEveryLaterActivation) {
    GameObject* badge = GameObject::Create("Badge");
    auto* d = badge->AddComponent<Common::Util::Delay>();
    d->delayTime = 2;
    const double t0 = Now();
    RunFrames(1, kDt);  // Start
    EXPECT_FALSE(badge->activeSelf());
    RunTo(t0, 1.98);
    EXPECT_FALSE(badge->activeSelf());
    RunTo(t0, 2.02);
    EXPECT_TRUE(badge->activeSelf());
    EXPECT_TRUE(d->m_bFlag);
    RunTo(t0, 3);
    // Shown again by someone: hidden 0.01 s later, shown delayTime after that.
    const double t3 = Now();
    badge->SetActive(false);
    badge->SetActive(true);
    EXPECT_FALSE(d->m_bFlag);
    RunTo(t3, 0.005);
    EXPECT_TRUE(badge->activeSelf());
    RunTo(t3, 0.02);
    EXPECT_FALSE(badge->activeSelf());
    RunTo(t3, 1.99);
    EXPECT_FALSE(badge->activeSelf());
    RunTo(t3, 2.03);
    EXPECT_TRUE(badge->activeSelf());
}

TEST_F(DelayTest, DelayStopCancelsTheWaitAndEndOfFrameVariantHides) {
    GameObject* badge = GameObject::Create("Badge");
    auto* d = badge->AddComponent<Common::Util::Delay>();
    d->delayTime = 0.5f;
    const double t0 = Now();
    RunFrames(1, kDt);
    d->Stop();
    EXPECT_TRUE(d->m_bFlag);
    RunTo(t0, 1);
    EXPECT_FALSE(badge->activeSelf());  // never shown: the call was cancelled
    // Shown by a script after Stop: the flag makes the next activation hide it and show it later.
    badge->SetActive(true);
    const double t1 = Now();
    RunTo(t1, 0.02);
    EXPECT_FALSE(badge->activeSelf());
    RunTo(t1, 0.54);
    EXPECT_TRUE(badge->activeSelf());
    // The frame-stepped variant on a shown object: hidden at the end of this frame, shown delayTime later, and it
    // stays shown (its own activation does not hide it again).
    d->InvokeDelayFunc();
    EXPECT_TRUE(badge->activeSelf());
    const double t2 = Now();
    RunFrames(1, kDt);
    EXPECT_FALSE(badge->activeSelf());
    RunTo(t2, 0.48);
    EXPECT_FALSE(badge->activeSelf());
    for (double t : {0.52, 0.535, 0.8, 1.2, 1.6}) {
        RunTo(t2, t);
        EXPECT_TRUE(badge->activeSelf()) << t;
    }
    // A negative delay counts as 0.
    d->delayTime = -3;
    d->InvokeDelayFunc1();
    EXPECT_FALSE(badge->activeSelf());
    for (int i = 0; i < 4; ++i) {
        RunFrames(1, kDt);
        EXPECT_TRUE(badge->activeSelf()) << i;
    }
}

TEST_F(DelayTest, DelayCoMovesChildrenUnderRootAndHidesItForTheDelayAfterEachEnable) {
    GameObject* panel = GameObject::Create("Panel");
    panel->SetActive(false);
    for (const char* n : {"A", "B", "C"}) GameObject::Create(n, panel->transform())->transform()->SetLocalPosition({1, 2, 0});
    auto* co = panel->AddComponent<Tarvik::DelayCo>();
    co->delayTime = 0.5f;
    co->OnValidate();
    panel->SetActive(true);
    ASSERT_EQ(panel->transform()->childCount(), 1);
    Transform* root = panel->transform()->GetChild(0);
    EXPECT_EQ(root->gameObject()->name(), "Root");
    ASSERT_EQ(root->childCount(), 3);
    std::string order;
    for (int i = 0; i < 3; ++i) order += root->GetChild(i)->gameObject()->name();
    EXPECT_EQ(order, "ABC");
    EXPECT_EQ(root->GetChild(0)->localPosition(), Vector3(1, 2, 0));  // local placement kept
    EXPECT_FALSE(root->gameObject()->activeSelf());
    const double t0 = Now();
    RunTo(t0, 0.48);
    EXPECT_FALSE(root->gameObject()->activeSelf());
    RunTo(t0, 0.52);
    EXPECT_TRUE(root->gameObject()->activeSelf());

    // A disable during the wait leaves "Root" hidden until the next enable starts a new wait.
    panel->SetActive(false);
    panel->SetActive(true);
    const double t1 = Now();
    RunTo(t1, 0.2);
    panel->SetActive(false);
    RunTo(t1, 1);
    EXPECT_FALSE(root->gameObject()->activeSelf());
    panel->SetActive(true);
    const double t2 = Now();
    RunTo(t2, 0.48);
    EXPECT_FALSE(root->gameObject()->activeSelf());
    RunTo(t2, 0.52);
    EXPECT_TRUE(root->gameObject()->activeSelf());

    // No delay: nothing is hidden.
    co->delayTime = 0;
    co->OnValidate();
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_TRUE(root->gameObject()->activeSelf());
}

TEST_F(DelayTest, ScriptsDriveTheHelpersAndTextAnimationShowsTheNumber) {
    Host();
    Run(R"(
        local go = Host.Engine.GameObject("Score")
        local text = go:AddComponent("Engine.UI.Text")
        anim = go:AddComponent("Logic.Common.Util.TextAnimation")
        anim.num = -1234567
        local badge = Host.Engine.GameObject("Badge")
        delay = badge:AddComponent("Common.Util.Delay")
        delay.delayTime = 0.25
        local holder = Host.Engine.GameObject("Holder")
        Host.Engine.GameObject("Child").transform:SetParent(holder.transform, false)
        co = holder:AddComponent("Tarvik.DelayCo")
    )");
    RunFrames(1, kDt);
    EXPECT_EQ(Eval<std::string>("return anim.text.text"), "-1234567");
    EXPECT_FALSE(Eval<bool>("return delay.gameObject.activeSelf"));
    EXPECT_EQ(Eval<std::string>("return co.mRoot.name"), "Root");
    EXPECT_EQ(Eval<int>("return co.transform:GetChild(0).childCount"), 1);
    Run("delay:Stop() anim.num = 7");
    RunFrames(80, kDt);
    EXPECT_FALSE(Eval<bool>("return delay.gameObject.activeSelf"));
    EXPECT_TRUE(Eval<bool>("return delay.m_bFlag"));
    EXPECT_EQ(Eval<std::string>("return anim.text.text"), "7");
    // A text-less object: nothing to write, no error.
    Run(R"(Host.Engine.GameObject("Bare"):AddComponent("Logic.Common.Util.TextAnimation").num = 3)");
    RunFrames(1, kDt);
}

}  // namespace
