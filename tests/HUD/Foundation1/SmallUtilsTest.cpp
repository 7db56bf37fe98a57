/*
 * Covers a sorted integer set and two text helpers. The set tests check duplicates, removal by
 * comparison with a threshold, and the values reported when empty. The text tests check UTF-8 byte
 * counts and hex decoding into a buffer owned by the caller.
 */
#include <gtest/gtest.h>

#include "HUD/Common/Utils/IntSortedSet.h"
#include "HUD/Common/Utils/StringUtil.h"
#include "platform/core/Debug.h"
#include "support/EngineFixture.h"

using namespace Tarvik;
using Cond = IntSortedSet::ECondition;

namespace {

// A removal condition and the values that should remain after it.
struct RemoveCase {
    Cond condition;
    std::set<int> left;
};

class RemoveWhereCases : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveWhereCases, OnOneFiveNine) {
    IntSortedSet s;
    for (int v : {9, 1, 5, 5}) s.Add(v);
    s.RemoveWhere(GetParam().condition, 5);
    EXPECT_EQ(s.GetSet(), GetParam().left);
}

// The set is {1, 5, 9} and the threshold 5. Exceed removes 9 and NotExceed removes 5 and 9;
// LessThen removes 1 and NotLessThen removes 1 and 5. Each Not form thus differs from its partner
// by also removing the equal value.
INSTANTIATE_TEST_SUITE_P(Conditions, RemoveWhereCases,
                         ::testing::Values(RemoveCase{Cond::Exceed, {1, 5}}, RemoveCase{Cond::NotExceed, {1}},
                                           RemoveCase{Cond::LessThen, {5, 9}}, RemoveCase{Cond::NotLessThen, {9}}));

class IntSortedSetTest : public TestSupport::EngineFixture {};

TEST_F(IntSortedSetTest, UnknownConditionLogsAndKeepsAll) {
    IntSortedSet s;
    s.Add(1);
    s.Add(2);
    Engine::LogCapture log;
    // 7 matches none of the conditions; the log names the number and the set stays as it was.
    s.RemoveWhere(static_cast<Cond>(7), 0);
    EXPECT_TRUE(log.Contains("[IntSortedSet][RemoveWhere] -> 未知的类型:7", Engine::LogType::Error));
    EXPECT_EQ(s.Count(), 2);
}

TEST(IntSortedSetBasics, MinMaxCountRemove) {
    IntSortedSet s;
    // An empty set gives 0 for both, so callers must check Count to tell it from a set holding 0.
    EXPECT_EQ(s.Min(), 0);
    EXPECT_EQ(s.Max(), 0);
    for (int v : {-3, 8, 2}) s.Add(v);
    EXPECT_EQ(s.Min(), -3);
    EXPECT_EQ(s.Max(), 8);
    s.Remove(8);
    // Removing an absent value does nothing.
    s.Remove(100);
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Max(), 2);
}

TEST(StringUtilTest, ByteCount) {
    EXPECT_EQ(StringUtil::GetByteCount(std::string("éab")), 4);
    EXPECT_EQ(StringUtil::GetByteCount(std::nullopt), 0);
    EXPECT_EQ(StringUtil::GetByteCount(std::string()), 0);
    EXPECT_EQ(StringUtil::GetByteCount(std::string("中")), 3);
}

TEST(StringUtilTest, HexToBytes) {
    // The filler shows which bytes a call writes.
    uint8_t buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(StringUtil::HexStringToBytes("0aFf", buf), 2);
    EXPECT_EQ(buf[0], 0x0A);
    EXPECT_EQ(buf[1], 0xFF);
    EXPECT_EQ(buf[2], 0xEE);  // left unchanged
    // Digits that are not hex count as 0, so "G1" gives 0x01 and "z9" gives 0x09.
    EXPECT_EQ(StringUtil::HexStringToBytes("G1z9", buf), 2);
    EXPECT_EQ(buf[0], 0x01);
    EXPECT_EQ(buf[1], 0x09);
    EXPECT_EQ(StringUtil::HexStringToBytes("", buf), 0);
    try {
        StringUtil::HexStringToBytes("abc", buf);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "HexConverterInvalidSourceLengthException");
    }
    try {
        // Ten digits need five bytes and the buffer has four.
        StringUtil::HexStringToBytes("0011223344", buf);
        FAIL();
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "HexConverterBufferCapacityException");
    }
}

}  // namespace
