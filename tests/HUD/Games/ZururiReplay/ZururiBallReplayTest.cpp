// Replay balls from real Lua: one point per physics step, the end in the step after the last point, the pool, face
// ball scales, and triggers with scoring objects.
#include <gtest/gtest.h>

#include "ZururiFixture.h"
#include "platform/core/Debug.h"

using Engine::Vector3;
using Tarvik::BallPathLoader;
using Tarvik::ZururiBallReplay;

namespace {

class ZururiBallReplayTest : public ZururiFixture {
protected:
    BallPathLoader* LoadedLoader(Vector3 ballScale = {1, 1, 1}) {
        BallPathLoader* l = Loader();
        BallTemplate(l, ballScale);
        executor->CompleteAll();
        Log();
        return l;
    }
    ZururiBallReplay* Live(BallPathLoader* l, int id) { return l->mDicBallInGame.at(id).get(); }
    static Vector3 Decoded(const PointInfo& p) { return {p.x / 100.0f, p.y / 100.0f, 0}; }
};

TEST_F(ZururiBallReplayTest, AnNPointPathShowsEachPointOnceAStepAndEndsInStepNPlusOne) {
    BallPathLoader* loader = LoadedLoader();
    // Line 47 of slot 6: file 3 line 7, 7 % 4 + 2 = 5 points.
    const std::vector<PointInfo> pts = *loader->GetLine(0, 6, 47)->line;
    ASSERT_EQ(pts.size(), 5u);
    Run("loader:GetReplayBall(9, 0, 6, 47)");
    EXPECT_EQ(Eval<int>("return loader:GetAliveBallCount()"), 1);
    ZururiBallReplay* ball = Live(loader, 9);
    EXPECT_TRUE(ball->gameObject()->activeSelf());
    EXPECT_EQ(ball->transform()->parent(), loader->ballParent.get());
    EXPECT_EQ(ball->transform()->localPosition(), Decoded(pts[0]));
    EXPECT_EQ(ball->miPointCount, 5);
    for (size_t i = 0; i < pts.size(); ++i) {
        Steps(1);
        EXPECT_EQ(ball->transform()->localPosition(), Decoded(pts[i])) << i;
        EXPECT_EQ(Log(), "");
    }
    Steps(1);
    EXPECT_EQ(Log(), "ballEnd:9:Ball(Clone)");
    EXPECT_FALSE(ball->gameObject()->activeSelf());
    EXPECT_EQ(Eval<int>("return loader:GetAliveBallCount()"), 0);
    EXPECT_EQ(Eval<int>("return loader.ballPoolCount"), 1);
    Steps(3);
    EXPECT_EQ(Log(), "");  // a pooled ball is silent

    // The pooled ball is taken again (first in, first out); a missing path ends in the first step.
    Run("loader:GetReplayBall(10, 0, 6, 99)");
    EXPECT_EQ(Live(loader, 10), ball);
    Run("loader:GetReplayBall(11, 0, 6, 999)");
    ZururiBallReplay* other = Live(loader, 11);
    EXPECT_NE(other, ball);
    EXPECT_EQ(other->miPointCount, 0);
    Steps(1);
    EXPECT_EQ(Log(), "ballEnd:11:Ball(Clone)");
}

TEST_F(ZururiBallReplayTest, FaceBallsGrowThenShrinkAndAReusedBallStartsFromItsOwnScale) {
    BallPathLoader* loader = LoadedLoader({1.2f, 1.2f, 1.2f});
    Run("loader:GetReplayBall(1, 3, 0, 2)");
    ZururiBallReplay* ball = Live(loader, 1);
    EXPECT_NEAR(ball->transform()->localScale().x, 0.3f, 1e-5f);
    RunFrames(15, 0.01);  // 0.15 s
    EXPECT_NEAR(ball->transform()->localScale().x, 0.7f, 1e-4f);
    RunFrames(15, 0.01);
    EXPECT_NEAR(ball->transform()->localScale().y, 0.5f, 1e-4f);

    // Recycled mid-grow and reused for a normal path: the instantiated scale, no tween left running.
    loader->RecycleBall(ball);
    loader->RemoveBall(1);
    Run("loader:GetReplayBall(2, 1, 0, 2)");
    RunFrames(5, 0.01);
    loader->RecycleBall(ball);
    loader->RemoveBall(2);
    Run("loader:GetReplayBall(3, 0, 0, 2)");
    ASSERT_EQ(Live(loader, 3), ball);
    EXPECT_EQ(ball->transform()->localScale(), Vector3(1.2f, 1.2f, 1.2f));
    RunFrames(30, 0.01);
    EXPECT_EQ(ball->transform()->localScale(), Vector3(1.2f, 1.2f, 1.2f));
}

TEST_F(ZururiBallReplayTest, ScoringObjectsNamedObjReachTheBallScriptOthersDoNot) {
    BallPathLoader* loader = LoadedLoader();
    // Line 2 of slot 1 (4 points): the second point sits on a star, the fourth on a peg.
    const std::vector<PointInfo> pts = *loader->GetLine(0, 1, 2)->line;
    ASSERT_EQ(pts.size(), 4u);
    auto place = [&](const char* name, const PointInfo& p) {
        auto* go = Engine::GameObject::Create(name, loader->ballParent.get());
        go->transform()->SetLocalPosition(Decoded(p));
        auto* box = go->AddComponent<Engine::BoxCollider2D>();
        box->isTrigger = true;
        box->size = {0.02f, 0.02f};
    };
    place("objStar", pts[1]);
    place("Peg", pts[3]);
    Run("loader:GetReplayBall(4, 0, 1, 2)");
    Steps(6);
    EXPECT_EQ(Log(), "trigger:objStar ballEnd:4:Ball(Clone)");
}

TEST_F(ZururiBallReplayTest, ATemplateWithoutAReplayComponentIsLoggedAndNothingStarts) {
    BallPathLoader* loader = Loader();
    executor->CompleteAll();
    Log();
    auto* plain = Engine::GameObject::Create("Plain");
    plain->SetActive(false);
    loader->ballTemplate = plain;
    Engine::LogCapture log;
    Run("loader:GetReplayBall(1, 0, 0, 0)");
    EXPECT_TRUE(log.Contains("ball paths: the ball template has no ZururiBallReplay"));
    EXPECT_EQ(loader->GetAliveBallCount(), 0);
    RunFrames(1);
    EXPECT_FALSE(Engine::GameObject::Find("Plain(Clone)"));
}

}  // namespace
