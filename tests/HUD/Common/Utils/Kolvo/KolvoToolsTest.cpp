/*
 * Checks how KolvoTools turns an amount into display text, first by direct C++ calls over a table
 * of cases, then through the function published to Lua. Each case pairs an amount, a format type
 * and a plus flag with the exact text. The Lua fixture publishes the tools into a fresh state
 * before its test, so scripts reach them under Host.Tarvik.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "HUD/Common/Utils/Kolvo/KolvoTools.h"
#include "HUD/Common/Utils/Kolvo/KolvoToolsLua.h"
#include "platform/lua/LuaFixture.h"

using Tarvik::KolvoTools;

// Digits are cut, not rounded: 999999 gives 999.99K, and -0.7 becomes 0 before the sign is chosen,
// hence +0. The plus flag leaves negative amounts alone. NaN counts as 0, and amounts beyond the
// 64-bit range stop at its ends, so 1e30 reads 9.22BB.
TEST(KolvoTools, MoneyTexts) {
    const double int64Max = 9223372036854775807.0, int64Min = -9223372036854775808.0;
    struct Case {
        double amount;
        int type;
        bool plus;
        const char* text;
    } const cases[] = {
        {999, 0, false, "999"}, {1000, 0, false, "1K"}, {1500, 0, false, "1.5K"}, {1005, 0, false, "1.0K"},
        {1050, 0, false, "1.05K"}, {1100, 0, false, "1.1K"}, {1234, 0, false, "1.23K"}, {999999, 0, false, "999.99K"},
        {1000000, 0, false, "1M"}, {12345678, 0, false, "12.34M"}, {-2500, 0, true, "-2.5K"}, {0, 0, true, "+0"},
        {999999999, 0, false, "999.99M"}, {1e9, 0, false, "1B"}, {1234.9, 0, false, "1.23K"}, {-0.7, 0, true, "+0"},
        {int64Max, 0, false, "9.22BB"}, {int64Max, 2, false, "9BB"}, {1e30, 0, false, "9.22BB"},
        {int64Min, 0, false, "-9.22BB"}, {-1e30, 2, false, "-9BB"}, {std::nan(""), 0, true, "+0"},
        {std::numeric_limits<double>::infinity(), 3, false, "9223372036854775807"},
        {500, 2, false, "500"}, {1999, 2, false, "1K"}, {12345678, 2, false, "12M"},
        {1234567, 1, false, "1,234,567"}, {999, 1, false, "999"}, {1000, 1, false, "1,000"}, {-1000, 4, false, "-1.000"},
        {1234567, 4, false, "1.234.567"}, {1234567, 3, false, "1234567"}, {1234567, 9, true, "+1234567"},
        {int64Min, 1, false, "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KolvoTools::GetMonyString(c.amount, c.type, c.plus), c.text) << c.amount << " type " << c.type;
}

class KolvoToolsLua : public LuaTests::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        Tarvik::PublishKolvoTools(*lua);
    }
};

// In Lua 0/0 is NaN, so the last call shows that it passes through the binding and still ends as
// +0.
TEST_F(KolvoToolsLua, ScriptsFormatMoney) {
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.KolvoTools.GetMonyString(12345678, 0, false)"), "12.34M");
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.KolvoTools.GetMonyString(-2500, 0, true)"), "-2.5K");
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.KolvoTools.GetMonyString(0/0, 1, true)"), "+0");
}
