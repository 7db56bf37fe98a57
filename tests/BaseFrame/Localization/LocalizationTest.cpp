/*
 * Exercises the language service against an in-memory fake: text lookup with placeholders, the
 * choice of language at start, loading, switching and sprites. A test first puts rows, a language
 * list or a failure into the fake, then drives the service with InitWith, Change or a direct call,
 * since a load reads what the fake holds at that moment. The service, the stored GAME_LANGUAGE id
 * and the build setting are static state, so tests that loop over cases reset what they depend on
 * before each round.
 */
#include <gtest/gtest.h>

#include "BaseFrame/Localization/Localization.h"
#include "LocalizationTestSupport.h"
#include "platform/core/Debug.h"
#include "platform/ui/SpriteFactory.h"

using namespace Tarvik;
using Engine::LogType;

namespace LocTest {
namespace {

// Builds the expected run of sprite tags, one per element and in the order given. Elements are
// strings, not chars, so that a multi-byte UTF-8 character fits in one tag.
std::string Tags(std::initializer_list<const char*> chars) {
    std::string out;
    for (const char* c : chars) out += std::string("<sprite name=\"") + c + "\">";
    return out;
}

class LocalizationTest : public LocalizationFixture {};

// The split is by code point and not by byte: ٣٤ is four bytes in UTF-8 but must give two tags,
// and reversing swaps whole characters, so ٤ comes first.
TEST_F(LocalizationTest, Str2SpriteTagsEveryCodePointInBothDirections) {
    struct Case {
        std::string input;
        bool reverse;
        std::string expected;
    } cases[] = {
        {"25", false, Tags({"2", "5"})},
        {"25", true, Tags({"5", "2"})},
        {"", true, ""},
        {"٣٤", true, Tags({"٤", "٣"})},
        {"a😀b", true, Tags({"b", "😀", "a"})},  // a supplementary character stays whole
        {"x\xff", true, Tags({"\xff", "x"})},   // a malformed byte counts alone
    };
    for (const Case& c : cases) EXPECT_EQ(Localization::Str2Sprite(c.input, c.reverse), c.expected) << c.input;
}

// One lookup: stored is the raw table value, lan picks the package, and so the direction (1 is
// right to left, 2 left to right). The name becomes part of the test's name, so it must be unique
// and hold just letters, digits or underscores.
struct StringCase {
    const char* name;
    std::string stored;
    std::vector<std::string> args;
    int lan;
    std::string expected;
};

class GetStringTest : public LocalizationFixture, public ::testing::WithParamInterface<StringCase> {};

TEST_P(GetStringTest, ReplacesMarkersAndPlaceholders) {
    const StringCase& c = GetParam();
    // Must come before InitWith, which loads the tables. Replacing the whole table leaves k as its
    // single key.
    fake->texts["Lan" + std::to_string(c.lan)]["Configs/LanConfigString"] = FakeLanContent::Table({{"k", c.stored}});
    InitWith(c.lan);
    EXPECT_EQ(loc().GetString("k", c.args), c.expected);
}

// Numbering starts at 1, so {0} is left as it is. {1} inserts the argument as text and {s1} as
// sprite tags; for 25 in language 1 the text stays 25 while the tags run 5, 2. Arguments are
// applied in order over the whole string: {1} with "a{2}" and "b" first becomes a{2}, then ab.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetStringTest,
    ::testing::Values(StringCase{"LineFeed", "one<n>two", {}, 2, "one\ntwo"},
                      StringCase{"LineFeedWithArgs", "<n>{1}", {"x"}, 2, "\nx"},
                      StringCase{"TextAndSpriteLtr", "{1}:{s1}", {"25"}, 2, "25:" + Tags({"2", "5"})},
                      StringCase{"TextAndSpriteRtl", "{1}:{s1}", {"25"}, 1, "25:" + Tags({"5", "2"})},
                      StringCase{"EveryOccurrence", "{1}{1}{s1}{s1}", {"7"}, 2, "77" + Tags({"7"}) + Tags({"7"})},
                      StringCase{"CascadeIntoLaterArgument", "{1}", {"a{2}", "b"}, 2, "ab"},
                      StringCase{"UnmatchedPlaceholderStays", "{1} {2} {s3} {0}", {"a"}, 2, "a {2} {s3} {0}"},
                      StringCase{"EmptyArgument", "[{1}][{s1}]", {""}, 2, "[][]"},
                      StringCase{"NoArgs", "{1}", {}, 2, "{1}"}),
    [](const auto& p) { return std::string(p.param.name); });

// The prefix getters share this result: GetPropName(3) finds no row for its built key and returns
// the same question marks.
TEST_F(LocalizationTest, MissingKeyIsQuestionMarksEvenWithArguments) {
    InitWith(2);
    EXPECT_EQ(loc().GetString("absent"), "????");
    EXPECT_EQ(loc().GetString("absent", {"1", "2"}), "????");
    EXPECT_EQ(loc().GetPropName(3), "????");
}

// A getter appends the number to its own prefix, so GetPropName(5) reads 道具名称5. Id 9 has two rows,
// GameID9 and GameEng9, and the two name getters must not mix them up.
TEST_F(LocalizationTest, PrefixGettersReadPrefixedKeys) {
    fake->texts["Lan2"]["Configs/LanConfigString"] =
        FakeLanContent::Table({{"道具名称5", "Sword"}, {"星期1", "Mon"}, {"GameID9", "Slots"}, {"GameMode2", "Duel"},
                               {"GameEng9", "SLOTS"}});
    InitWith(2);
    EXPECT_EQ(loc().GetPropName(5), "Sword");
    EXPECT_EQ(loc().GetDayOfWeek(1), "Mon");
    EXPECT_EQ(loc().GetGameName(9), "Slots");
    EXPECT_EQ(loc().GetGameModeName(2), "Duel");
    EXPECT_EQ(loc().GetEngGameName(9), "SLOTS");
}

// Covers lookups before Init, when the built-in strings answer. A stored id beats the setting:
// setting 1 with stored 2 gives English. With nothing stored, an unset setting gives Arabic and
// the unlisted 3 gives English.
TEST_F(LocalizationTest, BootStringsFollowStoredIdOrBuildSetting) {
    struct Case {
        const char* lanSetting;  // null: unset
        int stored;
        const char* expected;
    } cases[] = {
        {nullptr, 0, "جار تحميل اللعبة"}, {"1", 0, "جار تحميل اللعبة"}, {"2", 0, "Loading..."},
        {"3", 0, "Loading..."},           {"1", 2, "Loading..."},       {"2", 1, "جار تحميل اللعبة"},
    };
    for (const Case& c : cases) {
        AppSettings::Reset();
        Engine::PlayerPrefs::DeleteAll();
        if (c.lanSetting) AppSettings::SetLan(std::string(c.lanSetting));
        // Zero means no stored id, so the key is left unset instead of being written as 0.
        if (c.stored) Engine::PlayerPrefs::SetInt("GAME_LANGUAGE", c.stored);
        // Reset comes after the setting and the preference are in place, so the new service starts
        // from this case's values.
        Localization::Reset();
        EXPECT_EQ(loc().GetString("正在加载中"), c.expected) << (c.lanSetting ? c.lanSetting : "-") << "/" << c.stored;
        EXPECT_EQ(loc().CurLan(), nullptr);
    }
}

// The setting counts only when no id is stored. Stored 7 is not in the list and falls to the first
// entry, Id 1, even though the setting names the valid 2. With nothing stored, an unknown 9 or the
// non-numeric x also ends at the first entry.
TEST_F(LocalizationTest, InitChoosesStoredLanguageOrFirstEntryWithoutRewritingPreference) {
    struct Case {
        int stored;
        const char* setting;
        int expectedId;
    } cases[] = {{2, "1", 2}, {1, "2", 1}, {0, "2", 2}, {7, "2", 1}, {0, "9", 1}, {0, "x", 1}};
    for (const Case& c : cases) {
        AppSettings::Reset();
        AppSettings::SetLan(std::string(c.setting));
        Engine::PlayerPrefs::DeleteAll();
        Localization::Reset();
        InitWith(c.stored);
        ASSERT_NE(loc().CurLan(), nullptr);
        EXPECT_EQ(loc().CurLan()->Id, c.expectedId) << c.stored << "/" << c.setting;
        EXPECT_TRUE(loc().IsInitialized());
        // The fallback is not saved: after stored 7 the service runs with Id 1, yet the preference
        // still reads 7.
        EXPECT_EQ(Engine::PlayerPrefs::GetInt("GAME_LANGUAGE", 0), c.stored);
    }
}

// The same key may appear in several tables, and the last one loaded wins. Here c is 1 from the
// first table, 4 from Game and finally 5 from Interface, while b goes from 1 to 2 and a keeps its
// 1.
TEST_F(LocalizationTest, InitLoadsTheFiveTablesInOrderLaterRowsWin) {
    auto& pkg = fake->texts["Lan2"];
    pkg["Configs/LanConfigString"] = FakeLanContent::Table({{"a", "1"}, {"b", "1"}, {"c", "1"}});
    pkg["Configs/LanConfigStringProp"] = FakeLanContent::Table({{"b", "2"}});
    // Mail is missing: it adds nothing.
    pkg["Configs/LanConfigStringGame"] = "id\tnote\tkey\tvalue\n1\tx\tc\t4\n";  // other columns are ignored
    pkg["Configs/LanConfigStringInterface"] = FakeLanContent::Table({{"c", "5"}, {"d", "5"}});
    Engine::LogCapture log;
    InitWith(2);
    EXPECT_EQ(loc().GetString("a"), "1");
    EXPECT_EQ(loc().GetString("b"), "2");
    EXPECT_EQ(loc().GetString("c"), "5");
    EXPECT_EQ(loc().GetString("d"), "5");
    EXPECT_EQ(loc().GetString("正在加载中"), "????");  // the built-in set is replaced whole
    EXPECT_TRUE(log.Contains("初始语言包初始化成功2", LogType::Log));
    EXPECT_EQ(loc().GetAllLan().size(), 2u);
}

TEST_F(LocalizationTest, MissingOrEmptyLanguageListKeepsBuiltInStrings) {
    for (const char* doc : {"", R"({"$type":"AllLanguage","list":[]})", R"({"$type":"AllLanguage"})"}) {
        Localization::Reset();
        // An empty entry becomes nullopt, meaning no document at all, because the JSON parser
        // throws on empty input. The other entries parse but give no languages, and must end the
        // same way.
        fake->languages = *doc ? std::optional(nlohmann::json::parse(doc)) : std::nullopt;
        Engine::LogCapture log;
        InitWith(0);
        EXPECT_TRUE(log.Contains("语言配置丢失", LogType::Error)) << doc;
        EXPECT_EQ(loc().CurLan(), nullptr);
        EXPECT_FALSE(loc().IsInitialized());
        EXPECT_EQ(loc().GetString("正在加载中"), "جار تحميل اللعبة");
        // Init gives up before it asks for a package, as there is no language to prepare one for.
        EXPECT_EQ(fake->prepareCount, 0);
    }
}

TEST_F(LocalizationTest, IncompleteLanguagePackageFailsInitAndALaterInitRetries) {
    fake->incomplete.insert("Lan1");
    Engine::LogCapture log;
    InitWith(1);
    EXPECT_TRUE(log.Contains("语言包dlcxia载失败", LogType::Error));
    EXPECT_TRUE(log.Contains("初始语言包xia载失败！", LogType::Error));
    EXPECT_FALSE(loc().IsInitialized());
    // The language is already chosen when its package fails, so a non-null CurLan does not mean
    // the texts are loaded. IsInitialized tells the two states apart.
    ASSERT_NE(loc().CurLan(), nullptr);
    EXPECT_EQ(loc().GetString("正在加载中"), "جار تحميل اللعبة");

    fake->incomplete.clear();
    InitWith(0);
    EXPECT_TRUE(loc().IsInitialized());
    EXPECT_EQ(loc().GetString("hello"), "مرحبا");
}

TEST_F(LocalizationTest, TableThatFailsToParseFailsTheLoadAndKeepsTexts) {
    InitWith(1);
    fake->texts["Lan2"]["Configs/LanConfigStringMail"] = "id\tkey\tvalue\n1\ta\tb\n1\tc\td\n";  // duplicate row id
    int events = 0;
    loc().onLanguageChange.Add([&](const Language&) { ++events; });
    // The task is kept because its outcome is needed: Await returning true means that it finished,
    // and IsFaulted then shows that it finished with an error. The bad table must leave the
    // language, the old texts and the listeners untouched.
    auto t = loc().ChangeLan(2);
    ASSERT_TRUE(Await(t));
    EXPECT_TRUE(t.IsFaulted());
    EXPECT_EQ(loc().CurLan()->Id, 1);
    EXPECT_EQ(loc().GetString("hello"), "مرحبا");
    EXPECT_FALSE(loc().IsChanging());
    EXPECT_EQ(events, 0);
}

TEST_F(LocalizationTest, ChangeLanSwitchesStoresAndRaisesOnce) {
    InitWith(1);
    std::vector<int> seen;
    loc().onLanguageChange.Add([&](const Language& l) { seen.push_back(l.Id); });
    Change(2);
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_EQ(loc().CurLan()->Id, 2);
    EXPECT_EQ(loc().GetString("hello"), "Hello");
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("GAME_LANGUAGE", 0), 2);
    EXPECT_TRUE(fake->HasPackage("Lan1"));  // the previous package stays registered
    EXPECT_FALSE(loc().IsChanging());
}

TEST_F(LocalizationTest, ChangeLanGuardsDoNothing) {
    InitWith(1);
    std::vector<int> seen;
    loc().onLanguageChange.Add([&](const Language& l) { seen.push_back(l.Id); });
    // Counting prepare calls shows that a guard returned before any loading began, which an
    // unchanged language alone would not prove.
    int before = fake->prepareCount;
    Change(1);  // the current language
    Change(5);  // not in the list
    EXPECT_EQ(fake->prepareCount, before);

    // Holding the fake's prepare step keeps the first switch pending, so that IsChanging can be
    // observed and a second call made in the middle of it.
    fake->holdPrepare = true;
    auto first = loc().ChangeLan(2);
    RunFrames(2);
    EXPECT_TRUE(loc().IsChanging());
    auto second = loc().ChangeLan(2);  // during a switch
    EXPECT_TRUE(second.IsCompleted());
    // The second call completes at once and adds no prepare; just the first switch is counted.
    // After Release that one finishes and raises a single event.
    EXPECT_EQ(fake->prepareCount, before + 1);
    fake->Release();
    ASSERT_TRUE(Await(first));
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("GAME_LANGUAGE", 0), 2);
}

TEST_F(LocalizationTest, ChangeLanBeforeInitIsIgnored) {
    Change(2);
    EXPECT_EQ(loc().CurLan(), nullptr);
    EXPECT_EQ(fake->prepareCount, 0);
}

// Neither the preference nor the current language may move until the package is usable; otherwise
// the next start would choose a language that failed to load.
TEST_F(LocalizationTest, FailedLanguagePackageLeavesLanguageAndTexts) {
    InitWith(1);
    fake->incomplete.insert("Lan2");
    int events = 0;
    loc().onLanguageChange.Add([&](const Language&) { ++events; });
    Engine::LogCapture log;
    Change(2);
    EXPECT_TRUE(log.Contains("语言切换失败，English语言包xia载失败！", LogType::Error));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(loc().CurLan()->Id, 1);
    EXPECT_EQ(loc().GetString("hello"), "مرحبا");
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("GAME_LANGUAGE", 0), 1);
    EXPECT_FALSE(loc().IsChanging());
    fake->incomplete.clear();
    Change(2);  // the flag was cleared: a retry runs
    EXPECT_EQ(events, 1);
}

TEST_F(LocalizationTest, ForceLoadReloadsTextsWithoutEvent) {
    InitWith(2);
    int events = 0;
    loc().onLanguageChange.Add([&](const Language&) { ++events; });
    // Changes the content behind the loaded language. The service goes on with its own loaded
    // texts until the forced reload, which turns Hello into Hi.
    fake->texts["Lan2"]["Configs/LanConfigString"] = FakeLanContent::Table({{"hello", "Hi"}});
    auto t = loc().ForceLoadLanConfig();
    ASSERT_TRUE(Await(t));
    EXPECT_EQ(loc().GetString("hello"), "Hi");
    EXPECT_EQ(events, 0);
}

TEST_F(LocalizationTest, SpritesResolveInCurrentPackageAndAgainAfterARegistryRestart) {
    // The sprite is created over this texture and the fake holds a plain pointer to the sprite, so
    // both locals must live until the last lookup. Declaring the texture first means it is
    // destroyed after the sprite.
    Engine::Texture2D tex("flag", 4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 255));
    auto sprite = Engine::SpriteFactory::Create(&tex);
    fake->sprites["Lan1"]["Sprite/flag"] = sprite.get();
    EXPECT_EQ(loc().GetSprite("flag"), nullptr);  // no language yet
    InitWith(1);
    EXPECT_EQ(loc().GetSprite("flag"), sprite.get());
    EXPECT_EQ(loc().GetSprite("other"), nullptr);

    fake->registered.clear();  // the registry started again and dropped the language packages
    // The fake still has the sprite entry, so the null comes from the package no longer being
    // registered. The next Init prepares it once more, although the service was already
    // initialised.
    EXPECT_EQ(loc().GetSprite("flag"), nullptr);
    int before = fake->prepareCount;
    InitWith(0);
    EXPECT_EQ(fake->prepareCount, before + 1);
    EXPECT_EQ(loc().GetSprite("flag"), sprite.get());
    InitWith(0);  // still registered: nothing to load
    EXPECT_EQ(fake->prepareCount, before + 1);
}

// Before Init there is no current language, so the text direction comes from the fallback: setting
// 1 is right to left, 2 is not. An argument without a matching placeholder leaves the built-in
// text unchanged.
TEST_F(LocalizationTest, SpritePlaceholderBeforeInitFollowsStoredLanguage) {
    for (const char* lan : {"1", "2"}) {
        AppSettings::Reset();
        AppSettings::SetLan(std::string(lan));
        Localization::Reset();
        EXPECT_EQ(loc().GetString("正在加载中", {"x"}), loc().GetString("正在加载中"));
        EXPECT_EQ(loc().CurLanOrFallback().IsRtl, std::string(lan) == "1");
    }
}

}  // namespace
}  // namespace LocTest
