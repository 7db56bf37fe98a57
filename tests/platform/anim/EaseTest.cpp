/*
 * Checks the easing functions and the keyed AnimationCurve by value. The easing tests go through
 * every Ease number for end points and names, then compare chosen curves with known results; the
 * curve test covers interpolation, clamping and key order.
 */
#include <gtest/gtest.h>

#include "platform/anim/AnimationCurve.h"
#include "platform/anim/Ease.h"

using namespace Engine;

TEST(EaseTest, EveryCurveEndsExactlyAndNamesMatchNumbers) {
    // Relies on the Ease values being numbered from 0 to kEaseCount - 1 without gaps.
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease e = static_cast<Ease>(i);
        SCOPED_TRACE(EaseName(e));
        // Compared exactly, not within a tolerance, so that a finished ease lands on its target
        // value.
        EXPECT_EQ(Evaluate(e, 0.f), 0.f);
        EXPECT_EQ(Evaluate(e, 1.f), 1.f);
        Ease parsed;
        ASSERT_TRUE(ParseEase(EaseName(e), parsed));
        EXPECT_EQ(parsed, e);
        EXPECT_EQ(GetEaseFunction(parsed)(0.3f), Evaluate(e, 0.3f));
    }
    Ease out;
    // Names are case-sensitive, and a number outside the enum is named Linear.
    EXPECT_FALSE(ParseEase("outquad", out));
    EXPECT_EQ(EaseName(static_cast<Ease>(99)), std::string("Linear"));
}

TEST(EaseTest, KnownValues) {
    struct Case {
        Ease ease;
        float t, expected, tolerance;
    };
    // For example, OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, and InOutQuad at 0.25 is 2 * 0.0625 =
    // 0.125.
    const Case cases[] = {
        {Ease::OutBounce, 0.5f, 0.765625f, 1e-6f}, {Ease::InOutQuad, 0.25f, 0.125f, 1e-6f},
        {Ease::InBack, 0.5f, -0.0876975f, 1e-5f},  {Ease::OutQuad, 0.5f, 0.75f, 1e-6f},
        {Ease::Linear, 0.3f, 0.3f, 0},            {Ease::InOutSine, 0.5f, 0.5f, 1e-6f},
        {Ease::InCubic, 0.5f, 0.125f, 1e-6f},      {Ease::InOutBounce, 0.5f, 0.5f, 1e-6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EaseName(c.ease));
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, c.tolerance);
    }
    // Elastic and back curves must leave the 0 to 1 range on the way; the samples skip both ends,
    // where the value is fixed.
    float peak = 0;
    for (int i = 1; i < 100; ++i) peak = std::max(peak, Evaluate(Ease::OutElastic, i / 100.f));
    EXPECT_GT(peak, 1.1f);
    float low = 0;
    for (int i = 1; i < 100; ++i) low = std::min(low, Evaluate(Ease::InOutBack, i / 100.f));
    EXPECT_LT(low, -0.05f);
    // Outside 0 .. 1 the ends hold.
    EXPECT_EQ(Evaluate(Ease::OutElastic, 1.2f), 1.f);
    EXPECT_EQ(Evaluate(Ease::InBack, -0.5f), 0.f);
}

TEST(AnimationCurveTest, HermiteKeysClampedOutside) {
    const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
    EXPECT_LT(ease.Evaluate(0.25f), 0.25f);  // slow start
    EXPECT_EQ(ease.Evaluate(-1), 0.f);
    EXPECT_EQ(ease.Evaluate(3), 1.f);
    const AnimationCurve line = AnimationCurve::Linear(0, 2, 2, 6);
    // The slope is (6 - 2) / 2 = 2, so 0.5 gives 2 + 1 = 3.
    EXPECT_FLOAT_EQ(line.Evaluate(0.5f), 3.f);
    EXPECT_FLOAT_EQ(line.Evaluate(1.5f), 5.f);
    AnimationCurve c;
    // A curve without keys evaluates to 0.
    EXPECT_EQ(c.Evaluate(0.3f), 0.f);
    c.AddKey(1, 10);
    // Added out of order on purpose: keys are kept sorted by time, so the key at 1 ends up in the
    // middle.
    c.AddKey(0, 0);
    c.AddKey(2, 0);
    ASSERT_EQ(c.length(), 3);
    EXPECT_EQ(c.keys()[1].value, 10.f);
    EXPECT_FLOAT_EQ(c.Evaluate(1), 10.f);
    EXPECT_FLOAT_EQ(c.Evaluate(1.5f), 5.f);  // flat tangents: symmetric halfway
}
