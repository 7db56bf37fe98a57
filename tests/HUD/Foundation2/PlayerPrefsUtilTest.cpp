/*
 * Checks how PlayerPrefsUtil lays richer values out over the plain int, float and string entries
 * of PlayerPrefs. The tests write through one of the two and read through the other, which pins
 * down both the key names and the reading rules. A value's key is the caller's key plus a suffix
 * for its type, so different types can share one caller key. Stored data outlives the code that
 * wrote it, so a changed suffix or text form would lose existing settings.
 */
#include <stdexcept>

#include "HUD/Common/Utils/PlayerPrefsUtil.h"
#include "platform/storage/PlayerPrefs.h"
#include "support/EngineFixture.h"

namespace {

using Engine::PlayerPrefs;
using Tarvik::PlayerPrefsUtil;

class PlayerPrefsUtilTest : public TestSupport::EngineFixture {};

TEST_F(PlayerPrefsUtilTest, BoolIsStoredAsTextAndParsedLeniently) {
    PlayerPrefsUtil::SetBool("K", true);
    EXPECT_EQ(PlayerPrefs::GetString("KBool"), "True");
    EXPECT_TRUE(PlayerPrefsUtil::GetBool("K"));
    PlayerPrefsUtil::SetBool("K", false);
    EXPECT_EQ(PlayerPrefs::GetString("KBool"), "False");
    // Case is ignored and surrounding whitespace is dropped, including Unicode spaces such as
    // U+00A0, U+2003 and U+3000. U+200B has no width but does not count as whitespace, so it
    // spoils the match. Whatever is not "true" after that reads as false, even "1" and "yes".
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"TRUE", true}, {" true ", true}, {"tRuE", true}, {"false", false},
                 {"yes", false}, {"1", false},     {"", false},     {"truex", false},
                 {"\u00A0True\u3000", true}, {"\u2003true\n", true}, {"\u200Btrue", false}};
    for (const Case& c : cases) {
        // Writes the raw entry, since SetBool could only produce "True" or "False".
        PlayerPrefs::SetString("KBool", c.text);
        EXPECT_EQ(PlayerPrefsUtil::GetBool("K"), c.value) << c.text;
    }
    EXPECT_FALSE(PlayerPrefsUtil::GetBool("never"));
}

TEST_F(PlayerPrefsUtilTest, ArraysUseCountAndIndexedKeys) {
    // An array that was never stored reads as one default item, not as an empty array. Storing an
    // empty array gives the same result, so callers cannot tell the two apart.
    EXPECT_EQ(PlayerPrefsUtil::GetIntArray("A"), std::vector<int>{0});
    PlayerPrefsUtil::SetIntArray("A", {});
    EXPECT_EQ(PlayerPrefsUtil::GetIntArray("A"), std::vector<int>{0});
    PlayerPrefsUtil::SetIntArray("A", {1, 2, 3, 4, 5});
    PlayerPrefsUtil::SetIntArray("A", {7, 8, 9});
    EXPECT_EQ(PlayerPrefsUtil::GetIntArray("A"), (std::vector<int>{7, 8, 9}));
    // The bare "AIntArray" entry holds the count, and the items follow as "AIntArray0",
    // "AIntArray1" and so on. The count of 3 is what hides the old items 3 and 4 from GetIntArray.
    EXPECT_EQ(PlayerPrefs::GetInt("AIntArray"), 3);
    EXPECT_EQ(PlayerPrefs::GetInt("AIntArray3"), 4);  // stale items stay
    EXPECT_EQ(PlayerPrefs::GetInt("AIntArray4"), 5);

    PlayerPrefsUtil::SetFloatArray("F", {1.5f, -2.25f});
    EXPECT_EQ(PlayerPrefsUtil::GetFloatArray("F"), (std::vector<float>{1.5f, -2.25f}));
    EXPECT_EQ(PlayerPrefsUtil::GetFloatArray("none"), std::vector<float>{0.f});

    PlayerPrefsUtil::SetStringArray("S", {"a", "", "中文"});
    auto s = PlayerPrefsUtil::GetStringArray("S");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[2], "中文");
    EXPECT_EQ(PlayerPrefs::GetString("SStringArray0"), "a");
    auto empty = PlayerPrefsUtil::GetStringArray("none");
    ASSERT_EQ(empty.size(), 1u);
    // For strings the default item is nullopt, which stays distinct from a stored empty string.
    EXPECT_EQ(empty[0], std::nullopt);

    // A missing item reads as the default.
    PlayerPrefs::SetInt("GIntArray", 2);
    PlayerPrefs::SetInt("GIntArray1", 6);
    EXPECT_EQ(PlayerPrefsUtil::GetIntArray("G"), (std::vector<int>{0, 6}));
}

// A negative count is treated as damaged data and throws; it does not fall back to the single
// default item.
TEST_F(PlayerPrefsUtilTest, NegativeCountThrows) {
    for (const char* key : {"NIntArray", "NFloatArray", "NStringArray"}) PlayerPrefs::SetInt(key, -1);
    EXPECT_THROW(PlayerPrefsUtil::GetIntArray("N"), std::length_error);
    EXPECT_THROW(PlayerPrefsUtil::GetFloatArray("N"), std::length_error);
    EXPECT_THROW(PlayerPrefsUtil::GetStringArray("N"), std::length_error);
}

TEST_F(PlayerPrefsUtilTest, VectorsAndRotations) {
    PlayerPrefsUtil::SetVector2("V", {1, 2});
    PlayerPrefsUtil::SetVector3("V", {3, 4, 5});
    PlayerPrefsUtil::SetQuaternion("V", {0.1f, 0.2f, 0.3f, 0.9f});
    // Each component is a float entry of its own, named by key, type and axis, so the three values
    // under "V" do not overwrite one another.
    EXPECT_EQ(PlayerPrefs::GetFloat("VVector2Y"), 2.f);
    EXPECT_EQ(PlayerPrefs::GetFloat("VVector3Z"), 5.f);
    EXPECT_EQ(PlayerPrefs::GetFloat("VQuaternionW"), 0.9f);
    PlayerPrefsUtil::SetInt("V", 1);
    PlayerPrefsUtil::DeleteKey("V");  // the plain key only
    EXPECT_FALSE(PlayerPrefs::HasKey("V"));
    EXPECT_EQ(PlayerPrefsUtil::GetVector2("V"), Engine::Vector2(1, 2));
    EXPECT_EQ(PlayerPrefsUtil::GetVector3("V"), Engine::Vector3(3, 4, 5));
    EXPECT_EQ(PlayerPrefsUtil::GetQuaternion("V"), Engine::Quaternion(0.1f, 0.2f, 0.3f, 0.9f));
    // A missing rotation reads as all zeros, not as the identity (0, 0, 0, 1).
    EXPECT_EQ(PlayerPrefsUtil::GetQuaternion("missing"), Engine::Quaternion(0, 0, 0, 0));
    PlayerPrefsUtil::DeleteAll();
    EXPECT_EQ(PlayerPrefsUtil::GetVector3("V"), Engine::Vector3());
}

TEST_F(PlayerPrefsUtilTest, ValuesPersistAcrossRestart) {
    PlayerPrefsUtil::SetBool("P", true);
    PlayerPrefsUtil::SetStringArray("P", {"x", "y"});
    PlayerPrefsUtil::SetFloat("P", 2.5f);
    PlayerPrefsUtil::SetString("Q", "text");
    PlayerPrefsUtil::SetInt("R", 42);
    // No explicit save comes before the restart, so the setters and the shutdown must be enough to
    // keep the values.
    Restart();
    EXPECT_TRUE(PlayerPrefsUtil::GetBool("P"));
    EXPECT_EQ(PlayerPrefsUtil::GetStringArray("P").size(), 2u);
    EXPECT_EQ(PlayerPrefsUtil::GetFloat("P"), 2.5f);
    EXPECT_EQ(PlayerPrefsUtil::GetString("Q"), "text");
    EXPECT_EQ(PlayerPrefsUtil::GetInt("R"), 42);
    EXPECT_EQ(PlayerPrefsUtil::GetInt("missing", 9), 9);
}

}  // namespace
