/*
 * Checks AppSettings, a static store of tab-separated key and value lines, together with the agent
 * ids that Extensions derives from channel and nation. Each fixture test feeds its own text
 * through Use, which swaps the resource reader, drops the caches and counts loads. The tests then
 * pin down defaults, parsing, which values are cached, how bad text fails and what the setters
 * accept. Two parameterised suites cover channel names and agent ids, and the last test reads the
 * resource that ships with the program.
 */
#include <gtest/gtest.h>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/Extensions.h"
#include "platform/core/Debug.h"
#include "platform/storage/PlayerPrefs.h"
#include "support/EngineFixture.h"

using namespace Tarvik;
using Engine::LogCapture;
using Engine::LogType;

namespace {

// AppSettings keeps its state in statics, so anything a test sets would leak into the next one
// without the resets in SetUp and TearDown.
class AppSettingsTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Use("");
    }
    // The reader captures this, so it has to be taken out before the fixture goes away. A null
    // reader brings back the shipped resource, and Reset drops what was loaded through the old
    // one.
    void TearDown() override {
        AppSettings::SetResourceReader(nullptr);
        AppSettings::Reset();
        EngineFixture::TearDown();
    }
    // Installs the text for the next load. It is captured by value because the reader runs later,
    // at the first access. Calling Use again within a test starts afresh, with the load count back
    // at zero.
    void Use(std::string text) {
        reads = 0;
        AppSettings::SetResourceReader([this, text] {
            ++reads;
            return text;
        });
        // Without this, values loaded from the previous text would go on being served.
        AppSettings::Reset();
    }
    int reads = 0;
};

TEST_F(AppSettingsTest, DefaultsWhenKeysAreMissing) {
    EXPECT_EQ(AppSettings::ReadCdn(), std::nullopt);
    EXPECT_EQ(AppSettings::ReadURL(), std::nullopt);
    EXPECT_EQ(AppSettings::GetAppVersion(), std::nullopt);
    EXPECT_EQ(AppSettings::GetIntAppVersion(), 0);
    EXPECT_EQ(AppSettings::GetLan(), "1");
    EXPECT_TRUE(AppSettings::GetAttachDLCs().empty());
    EXPECT_EQ(AppSettings::GetBuildNation(), "EG");
    EXPECT_EQ(AppSettings::GetChannel(), "Google");
    EXPECT_TRUE(AppSettings::IsGoogle());
    EXPECT_EQ(AppSettings::GetPlatformId(), 0);
    EXPECT_EQ(AppSettings::GetAgentId(), 0);
    EXPECT_EQ(AppSettings::GetDLCVersion(std::string()), "1.0.0");
    EXPECT_EQ(AppSettings::GetDLCVersion(std::string("Zururi")), "1.0.0");
    EXPECT_EQ(AppSettings::GetQualityLevel(), 0);
    EXPECT_EQ(AppSettings::GetLanguage(), "AR");
    EXPECT_FALSE(AppSettings::IsDebug());
    // A missing cdn is reported as an empty optional by ReadCdn, but the platform path cannot be
    // built from nothing and throws.
    EXPECT_THROW(AppSettings::GetPlatformedCdn(), std::runtime_error);
    // All the getters above shared a single load.
    EXPECT_EQ(reads, 1);  // loaded once
}

TEST_F(AppSettingsTest, ReadsTheResourceValues) {
    // ReadCdn strips the closing slash, p/q/r/ to p/q/r, and the platform path then cuts after the
    // last slash left, giving p/q/. The url keeps its slash. A lan key with no value stays empty
    // and does not fall back to 1, and a,,b keeps its empty middle entry.
    Use("cdn\tp/q/r/\nurl\thttp://h/x/\nappVersion\t12\nlan\t\nattachDLCs\ta,,b\nZururi\t2.1.0\nplatform\t640000\n");
    EXPECT_EQ(AppSettings::ReadCdn(), "p/q/r");
    EXPECT_EQ(AppSettings::GetPlatformedCdn(), "p/q/");
    EXPECT_EQ(AppSettings::GetForceFileCdn(), "p/q/");
    EXPECT_EQ(AppSettings::ReadURL(), "http://h/x/");
    EXPECT_EQ(AppSettings::GetIntAppVersion(), 12);
    EXPECT_EQ(AppSettings::GetLan(), "");
    EXPECT_EQ(AppSettings::GetAttachDLCs(), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(AppSettings::GetDLCVersion(std::string("Zururi")), "2.1.0");
    EXPECT_EQ(AppSettings::GetPlatformId(), 640000);
}

TEST_F(AppSettingsTest, CdnWithoutSlashAndBackslashes) {
    // The value is abc followed by backslash, slash, backslash. All three are stripped as trailing
    // separators, and as abc then holds no slash, the platform path is empty.
    Use("cdn\tabc\\/\\");
    EXPECT_EQ(AppSettings::ReadCdn(), "abc");
    EXPECT_EQ(AppSettings::GetPlatformedCdn(), "");
}

// The first successful read is kept: after the exports the raw value is c/d, yet ReadCdn still
// answers a/b until a Reset.
TEST_F(AppSettingsTest, CachesAreNotRefreshed) {
    Use("cdn\ta/b\nurl\tu1\nappVersion\t3");
    EXPECT_EQ(AppSettings::ReadCdn(), "a/b");
    EXPECT_EQ(AppSettings::ReadURL(), "u1");
    EXPECT_EQ(AppSettings::GetIntAppVersion(), 3);
    AppSettings::ExportCdn(std::string("c/d"));
    AppSettings::ExportURL(std::string("u2"));
    AppSettings::SetAppVersion(std::string("4"));
    EXPECT_EQ(AppSettings::ReadCdn(), "a/b");
    EXPECT_EQ(AppSettings::ReadURL(), "u1");
    EXPECT_EQ(AppSettings::GetIntAppVersion(), 3);
    EXPECT_EQ(AppSettings::GetValue("cdn"), "c/d");
}

// Unlike a parsed version, the 0 that stands for a failed parse is not cached, so a later valid
// value is picked up.
TEST_F(AppSettingsTest, NonNumericAppVersionGivesZeroEveryTime) {
    Use("appVersion\tv1");
    EXPECT_EQ(AppSettings::GetIntAppVersion(), 0);
    EXPECT_EQ(AppSettings::GetIntAppVersion(), 0);
    AppSettings::SetAppVersion(std::string("9"));
    EXPECT_EQ(AppSettings::GetIntAppVersion(), 9);  // retried, then cached
}

// A failed load does not count as loaded. Each access runs the reader again, hence two reads for
// two throws.
TEST_F(AppSettingsTest, RepeatedKeyFailsAndTheNextAccessRetries) {
    Use("a\t1\na\t2");
    EXPECT_THROW(AppSettings::GetValue("a"), std::invalid_argument);
    EXPECT_THROW(AppSettings::GetValue("a"), std::invalid_argument);
    EXPECT_EQ(reads, 2);
}

// 12x must not pass as 12: the whole text has to be a number. The failure does not stick, and
// values set afterwards read back normally.
TEST_F(AppSettingsTest, BadIdTextFailsWithAFormatError) {
    Use("platform\tabc\nagent\t12x");
    EXPECT_THROW(AppSettings::GetPlatformId(), std::invalid_argument);
    EXPECT_THROW(AppSettings::GetAgentId(), std::invalid_argument);
    AppSettings::SetPlatformId(7);
    AppSettings::SetAgentId(-3);
    EXPECT_EQ(AppSettings::GetPlatformId(), 7);
    EXPECT_EQ(AppSettings::GetAgentId(), -3);
}

struct ChannelCase {
    std::string settings;
    bool google, official, apple, hm, pc;
};

class ChannelTests : public AppSettingsTest, public ::testing::WithParamInterface<ChannelCase> {};

// A blank channel counts as Google, the default, but google in lower case is a different name and
// matches none of the five questions.
TEST_P(ChannelTests, ExactCaseSensitiveNames) {
    Use(GetParam().settings);
    EXPECT_EQ(AppSettings::IsGoogle(), GetParam().google);
    EXPECT_EQ(AppSettings::IsOfficial(), GetParam().official);
    EXPECT_EQ(AppSettings::IsIOSChannel(), GetParam().apple);
    EXPECT_EQ(AppSettings::IsHM(), GetParam().hm);
    EXPECT_EQ(AppSettings::IsPC(), GetParam().pc);
}

INSTANTIATE_TEST_SUITE_P(Channels, ChannelTests,
                         ::testing::Values(ChannelCase{"", true, false, false, false, false},
                                           ChannelCase{"channel\t ", true, false, false, false, false},
                                           ChannelCase{"channel\tgoogle", false, false, false, false, false},
                                           ChannelCase{"channel\tOfficial", false, true, false, false, false},
                                           ChannelCase{"channel\tApple", false, false, true, false, false},
                                           ChannelCase{"channel\tHM", false, false, false, true, false},
                                           ChannelCase{"channel\tWindows", false, false, false, false, true},
                                           ChannelCase{"channel\tWebGL", false, false, false, false, false}));

TEST_F(AppSettingsTest, ValidatingSettersStoreMemberNames) {
    LogCapture log;
    // Number text is turned into the member's name before it is stored: 7 becomes Windows.
    AppSettings::SetChannel("7");
    EXPECT_EQ(AppSettings::GetChannel(), "Windows");
    EXPECT_TRUE(AppSettings::IsPC());
    AppSettings::SetChannel("HM");
    EXPECT_TRUE(AppSettings::IsHM());
    AppSettings::SetChannel("hm");
    AppSettings::SetChannel("3");  // no member 3
    EXPECT_TRUE(log.Contains("错误的渠道代码:hm", LogType::Error));
    EXPECT_TRUE(log.Contains("错误的渠道代码:3", LogType::Error));
    // Both rejected values were only logged; the last valid channel stays in place.
    EXPECT_EQ(AppSettings::GetChannel(), "HM");

    AppSettings::SetCurNation("9");
    EXPECT_EQ(AppSettings::GetCurNation(), "QAT");
    AppSettings::SetCurNation("XX");
    EXPECT_TRUE(log.Contains("错误的国家代码:XX", LogType::Error));
    // GetBuildNation and GetCurNation read the same setting, which the rejected XX has not
    // touched.
    EXPECT_EQ(AppSettings::GetBuildNation(), "QAT");

    AppSettings::SetLanguage("3");
    EXPECT_EQ(AppSettings::GetLanguage(), "ZH");
    AppSettings::SetLanguage("0");
    AppSettings::SetLanguage("");
    EXPECT_TRUE(log.Contains("错误的语言代码:0", LogType::Error));
    // The language lives in the player preferences, and the refused 0 did not overwrite ZH.
    EXPECT_EQ(Engine::PlayerPrefs::GetString(AppSettings::kLanguageKey), "ZH");
}

TEST_F(AppSettingsTest, PreferencesAndLists) {
    AppSettings::SetQualityLevel(1);
    EXPECT_EQ(AppSettings::GetQualityLevel(), 1);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("VaruzQualityLevel"), 1);
    EXPECT_EQ(AppSettings::GetNationList().front(), "EG");
    EXPECT_EQ(AppSettings::GetNationList().back(), "OMN");
    EXPECT_EQ(AppSettings::GetChannelList(),
              (std::vector<std::string>{"Google", "Official", "Apple", "HM", "Windows", "WebGL"}));
    AppSettings::SetAttachDLCs({"x", "y"});
    EXPECT_EQ(AppSettings::GetValue("attachDLCs"), "x,y");
    // Only has to get through without throwing; nothing reads the value back.
    AppSettings::SetValue(std::string(), std::string("v"));
    // A DLC's version is stored under the DLC's own name as key.
    AppSettings::SetSetting(std::string("Zururi"), std::string("3.0.0"));
    EXPECT_EQ(AppSettings::GetDLCVersion(std::string("Zururi")), "3.0.0");
}

TEST_F(AppSettingsTest, PlatformQuestions) {
    EXPECT_EQ(AppSettings::GetPlatform(), "LinuxPlayer");
    EXPECT_FALSE(AppSettings::IsAndroid());
    // Ends the old world first. Assigning the new one directly would build it while the old one
    // still existed. The changed answers below also show that the platform is not cached.
    world.reset();
    auto o = TestSupport::ManualOptions(dir->path());
    o.platform = Engine::RuntimePlatform::Android;
    world = std::make_unique<Engine::World>(std::move(o));
    EXPECT_EQ(AppSettings::GetPlatform(), "Android");
    EXPECT_TRUE(AppSettings::IsAndroid());
    EXPECT_FALSE(AppSettings::IsIOS());
    EXPECT_FALSE(AppSettings::IsEditor());
}

struct AgentCase {
    EAppChannel channel;
    std::string nation;
    int agent;
};

class AgentIds : public AppSettingsTest, public ::testing::WithParamInterface<AgentCase> {};

// Official ids in the table end in 4 and the others in 3, with the leading digits set by channel
// and, for Official, nation. Nation text may be a number: 4 gives the same id as IQ. The
// unassigned number 42 and the unassigned channel 3 still yield an id and do not throw.
TEST_P(AgentIds, FromChannelAndNation) {
    Use("nation\t" + GetParam().nation);
    EXPECT_EQ(Extensions::GetAgentId(GetParam().channel), GetParam().agent);
}

INSTANTIATE_TEST_SUITE_P(Table, AgentIds,
                         ::testing::Values(AgentCase{EAppChannel::Google, "EG", 10000003},
                                           AgentCase{EAppChannel::Official, "SA", 15000004},
                                           AgentCase{EAppChannel::Official, "IQ", 210000004},
                                           AgentCase{EAppChannel::Official, "OMN", 18000004},
                                           AgentCase{EAppChannel::Official, "4", 210000004},
                                           AgentCase{EAppChannel::Official, "42", 110000004},
                                           AgentCase{EAppChannel::Apple, "EG", 120000003},
                                           AgentCase{EAppChannel::HM, "SA", 130000003},
                                           AgentCase{EAppChannel::Windows, "EG", 640000003},
                                           AgentCase{EAppChannel::WebGL, "EG", 110000003},
                                           AgentCase{static_cast<EAppChannel>(3), "EG", 110000003}));

// Text that is neither a nation name nor a number throws, in contrast to 42 in the table above.
TEST_F(AppSettingsTest, AgentIdOfAnUnknownNationFails) {
    Use("nation\tXX");
    EXPECT_THROW(Extensions::GetAgentId(EAppChannel::Google), std::invalid_argument);
}

// Runs without the fixture, so it has to clear the static state itself, before and after. The
// version is only checked to be positive, which lets it rise without breaking the test.
TEST(AppSettingsResource, TheShippedDefaultParses) {
    AppSettings::SetResourceReader(nullptr);
    AppSettings::Reset();
    EXPECT_EQ(AppSettings::GetChannel(), "Google");
    EXPECT_EQ(AppSettings::GetBuildNation(), "EG");
    EXPECT_EQ(AppSettings::GetLan(), "1");
    EXPECT_GT(AppSettings::GetIntAppVersion(), 0);
    ASSERT_TRUE(AppSettings::ReadCdn().has_value());
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(AppSettings::ReadCdn()->rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(AppSettings::GetPlatformedCdn().back(), '/');
    AppSettings::Reset();
}

}  // namespace
