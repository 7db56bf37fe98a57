/*
 * Checks the cubic path class CubicBezier and the BezierComponent that moves an object along such
 * a path. The path is tested through Lua and directly for its point counts, sampling limits and
 * invalid shapes. The component is tested by stepping frames until a script's completion callback
 * has counted up the global done, so done must be set to 0 before a run starts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HUD/Components/BezierComponent.h"
#include "HUD/Components/ComponentsLua.h"
#include "ComponentsFixture.h"
#include "platform/core/Debug.h"
#include "platform/ui/UILua.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

using Engine::LogCapture;

namespace {

class BezierTest : public ComponentsFixture {
protected:
    int Done() { return Eval<int>("return done"); }
};

// A valid path has one start point and three more for each segment, so 4 and 7 points are valid
// and 5 are not. The x values in one are evenly spaced, which makes x equal to 3t: 0.5 gives 1.5,
// and the upper limit of 0.9999 gives 2.9997.
TEST_F(BezierTest, PathValidityAndSampling) {
    Run(R"(
      B = Host.CubicBezier
      one = B({x=0,y=0,z=0}); one:AddContolPoints({x=1,y=0,z=0}, {x=2,y=0,z=0}, {x=3,y=0,z=0})
      two = B(); two:AddContolPoints({x=1,y=0,z=0}, {x=2,y=0,z=0}, {x=3,y=0,z=0})
      two:AddContolPoints({x=4,y=0,z=0}, {x=5,y=0,z=0}, {x=6,y=3,z=0})
    )");
    EXPECT_EQ(Eval<int>("return one:GetPointCount()"), 4);
    EXPECT_EQ(Eval<int>("return two:GetPointCount()"), 7);
    // 7 points: halfway is the start of the second segment.
    EXPECT_FLOAT_EQ(Eval<float>("return two:Sample(0.5).x"), 3);
    // 1 reads as 0.9999: just before the end point, the same as 0.99995.
    EXPECT_LT(Eval<float>("return one:Sample(1).x"), 3);
    EXPECT_GT(Eval<float>("return one:Sample(1).x"), 2.999f);
    EXPECT_TRUE(Eval<bool>("return one:Sample(1).x == one:Sample(0.99995).x"));
    EXPECT_FLOAT_EQ(Eval<float>("return one:Sample(-3).x"), 0);
    EXPECT_FLOAT_EQ(Eval<float>("return one:Sample(0.5).x"), 1.5f);
    // An index past the last point gives negative infinity instead of an error.
    EXPECT_EQ(Eval<float>("return one:GetPoint(9).x"), -INFINITY);
    // Four steps give five points, both ends included. The result counts from 0 in Lua, so p[4] is
    // the last one.
    EXPECT_EQ(Eval<int>("return #one:CacluatePathPoints(4)"), 5);
    EXPECT_TRUE(Eval<bool>("local p = one:CacluatePathPoints(4) return p[4].x == one:Sample(1).x"));
    Run("one:Clear({x=7,y=0,z=0})");
    EXPECT_EQ(Eval<int>("return one:GetPointCount()"), 1);
    EXPECT_FLOAT_EQ(Eval<float>("return one:GetPoint(0).x"), 7);

    LogCapture log;
    EXPECT_TRUE(Eval<bool>("return two:CacluatePathPoints(0) == nil"));
    EXPECT_TRUE(log.Contains("path参数错误"));
    CubicBezier five;
    // Resizing the list directly gets round AddContolPoints, which adds three points at a time and
    // so cannot produce this count.
    five.mControlPoints.resize(5);  // no whole segments
    EXPECT_EQ(five.Sample(0.5f).x, -INFINITY);
    EXPECT_TRUE(log.Contains("路径无效"));
    EXPECT_FALSE(five.CacluatePathPoints(3).has_value());
}

const char* kMover = R"(---@class Mover
Mover = {}
function Mover:OnBezierComplete() done = done + 1 end
)";

// Both cases last two seconds. With lockTime off, speed is distance per second; with it on, speed
// is the share of the path covered per second, whatever its length. The second case also shows
// that a component can be given new points and played again after it has finished.
TEST_F(BezierTest, RunsTakeTheirTimeBothWaysAndCompleteOnce) {
    Load(kMover);
    auto* script = Bound("Coin", "Mover.lua.txt");
    Lua().SetGlobal("bz", script->gameObject()->AddComponent<BezierComponent>());
    Lua().SetGlobal("script", static_cast<Tarvik::LuaBehaviour*>(script));
    struct Case {
        const char* setup;
        float endX;
    } cases[] = {
        {"bz.lockTime = false bz.speed = 100", 200},  // 200 units at 100 per second
        {"bz.lockTime = true bz.speed = 0.5", 7},     // any path in 1 / 0.5 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        Run(std::string("done = 0 bz.lua = script ") + c.setup + " bz:SetPoints({x=0,y=0,z=0}, {x=0,y=1,z=0}, {x=" +
            std::to_string(c.endX) + ",y=1,z=0}, {x=" + std::to_string(c.endX) + ",y=0,z=0}) bz:Play()");
        EXPECT_TRUE(Eval<bool>("return bz:IsPlaying()"));
        int frames = 0;
        // The limit of 1000 frames turns a callback that never comes into a failed check instead
        // of an endless loop.
        while (Done() == 0 && frames < 1000) {
            RunFrames(1, 0.05);
            ++frames;
        }
        // Two seconds are 40 frames of 0.05; the tolerance allows about two frames either way.
        EXPECT_NEAR(frames * 0.05, 2.0, 0.11);
        EXPECT_FALSE(Eval<bool>("return bz:IsPlaying()"));
        EXPECT_NEAR(script->transform()->position().x, c.endX, 0.01);
        // Further frames after the end must not call the script again.
        RunFrames(5);
        EXPECT_EQ(Done(), 1);
    }
}

TEST_F(BezierTest, ZeroDistanceCompletesAtOnceAndStop) {
    Load(kMover);
    auto* script = Bound("Coin", "Mover.lua.txt");
    auto* bezier = script->gameObject()->AddComponent<BezierComponent>();
    bezier->lua = script;
    Run("done = 0");
    // Start and end are the same point although the inner points differ. The tolerance below
    // leaves room for sampling at 0.9999, which gives an x of 4.9997 here.
    bezier->SetPoints({5, 0, 0}, {6, 3, 0}, {4, 3, 0}, {5, 0, 0});
    bezier->Play();
    RunFrames(2);
    EXPECT_EQ(Done(), 1);
    EXPECT_FALSE(bezier->IsPlaying());
    EXPECT_NEAR(script->transform()->position().x, 5, 1e-3);

    bezier->SetPoints({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {30, 0, 0});
    bezier->Play();
    RunFrames(3);
    // Stop(false) leaves the object where it is and does not call the script, so done stays at 1.
    bezier->Stop(false);
    const float x = script->transform()->position().x;
    RunFrames(3);
    EXPECT_EQ(script->transform()->position().x, x);
    EXPECT_EQ(Done(), 1);
    // Stop(true) moves the object to the end of the path and calls the script, even though nothing
    // is playing.
    bezier->Stop(true);  // also when idle
    EXPECT_EQ(Done(), 2);
    EXPECT_EQ(script->transform()->position(), bezier->mBezier.Sample(1));
}

}  // namespace
