// Colour gradients and the "N0" number format of the current culture.
#include <gtest/gtest.h>

#include <climits>

#include "platform/core/Culture.h"
#include "platform/core/Gradient.h"

using namespace Engine;

namespace {

// Compares each channel with a small tolerance, since interpolated values need not be exact.
void ExpectColor(Color got, Color want) {
    EXPECT_NEAR(got.r, want.r, 1e-5f);
    EXPECT_NEAR(got.g, want.g, 1e-5f);
    EXPECT_NEAR(got.b, want.b, 1e-5f);
    EXPECT_NEAR(got.a, want.a, 1e-5f);
}

TEST(GradientTest, EvaluatesBetweenSortedKeysAndHoldsTheEnds) {
    Gradient g;
    ExpectColor(g.Evaluate(0.5f), Color::clear());  // no keys
    // Given out of order on purpose of the check below: the setter sorts them to 0.25, 0.5 and 1.
    g.SetColorKeys({{Color(0, 0, 1, 1), 1.f}, {Color(1, 0, 0, 1), 0.25f}, {Color(0, 1, 0, 0), 0.5f}});
    ASSERT_EQ(g.colorKeys().size(), 3u);
    EXPECT_EQ(g.colorKeys()[0].time, 0.25f);
    struct Case {
        float t;
        Color want;
    };
    // 0.375 lies halfway between red at 0.25 and transparent green at 0.5, giving (0.5, 0.5, 0,
    // 0.5), so alpha is blended too. Times before the first key or after the last take that key's
    // colour.
    const Case cases[] = {
        {0.f, {1, 0, 0, 1}},           {0.25f, {1, 0, 0, 1}},     {0.375f, {0.5f, 0.5f, 0, 0.5f}},
        {0.75f, {0, 0.5f, 0.5f, 0.5f}}, {1.f, {0, 0, 1, 1}},       {7.f, {0, 0, 1, 1}},
        {-1.f, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        ExpectColor(g.Evaluate(c.t), c.want);
    }
    g.SetColorKeys({{Color(1, 1, 1, 1), 3.f}});  // times are clamped
    EXPECT_EQ(g.colorKeys()[0].time, 1.f);
    // A single key gives its colour at every time.
    ExpectColor(g.Evaluate(0), Color::white());
}

TEST(CultureTest, FormatsN0WithTheCurrentCulturesSeparatorAndSign) {
    // The current culture is global state, so it is copied here and put back at the end for later
    // tests.
    const CultureInfo saved = CultureInfo::CurrentCulture();
    struct Case {
        int64_t v;
        const char* want;
    };
    // 1000 is the first value that needs a separator. INT64_MIN has no positive counterpart in
    // int64_t, so the formatter cannot simply negate it.
    const Case cases[] = {{0, "0"},         {999, "999"},           {1000, "1,000"},        {-5, "-5"},
                          {1234567, "1,234,567"}, {-123456, "-123,456"}, {INT64_MIN, "-9,223,372,036,854,775,808"}};
    for (const Case& c : cases) EXPECT_EQ(CultureInfo::CurrentCulture().FormatN0(c.v), c.want);
    CultureInfo de;
    de.numberGroupSeparator = ".";
    CultureInfo::SetCurrentCulture(de);
    EXPECT_EQ(CultureInfo::CurrentCulture().FormatN0(-1234567), "-1.234.567");
    CultureInfo::SetCurrentCulture(saved);
}

}  // namespace
