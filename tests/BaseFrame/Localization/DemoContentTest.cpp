// The demo language data: scanned by the authoring rules and read by the service.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "LocalizationTestSupport.h"
#include "platform/package/ContentScanner.h"

using namespace Tarvik;

namespace LocTest {
namespace {

std::filesystem::path DemoRoot() { return TestSupport::SourceDir() / "content/demo/FrameWork"; }

// A file that cannot be opened gives nullopt, which keeps a missing table apart from an empty one.
// Binary mode passes the bytes on as stored, with no line-ending translation.
std::optional<std::string> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class DemoContentTest : public LocalizationFixture {
protected:
    // Fills the fake from the demo source folders.
    void LoadDemo() {
        // Drops the texts the fixture starts with, so the lookups below are answered from demo
        // rows alone.
        fake->texts.clear();
        auto doc = ReadFile(DemoRoot() / "ResourceAsset/Configs/AllLanguage.asset.json");
        ASSERT_TRUE(doc);
        fake->languages = nlohmann::json::parse(*doc);
        // A table without a file is skipped, not failed: the fake then has no entry for it. For
        // Lan1 the path is ResourceAssetLan1, the table name and .txt, while the key in the fake
        // has no extension.
        for (const char* lan : {"Lan1", "Lan2"})
            for (const std::string& table : Localization::StringTables())
                if (auto t = ReadFile(DemoRoot() / (std::string("ResourceAsset") + lan) / (table + ".txt")))
                    fake->texts[lan][table] = *t;
    }
};

TEST_F(DemoContentTest, PackagesScanToTheAddressesTheServiceLoads) {
    for (const char* lan : {"Lan1", "Lan2"}) {
        // The scanned package name becomes the first part of the address, so a table must come out
        // as Lan1/ plus its name, without .txt. Unlike LoadDemo, this check fails when a table is
        // absent.
        auto scan = Engine::Package::ContentScanner::Scan(lan, DemoRoot() / (std::string("ResourceAsset") + lan));
        ASSERT_TRUE(scan.error.empty()) << scan.error;
        for (const std::string& table : Localization::StringTables()) {
            bool found = false;
            for (const auto& a : scan.assets) found |= a.info.address == std::string(lan) + "/" + table;
            EXPECT_TRUE(found) << lan << " " << table;
        }
    }
    auto scan = Engine::Package::ContentScanner::Scan("Default", DemoRoot() / "ResourceAsset");
    ASSERT_TRUE(scan.error.empty()) << scan.error;
    bool found = false;
    for (const auto& a : scan.assets) found |= a.info.address == "Default/Configs/AllLanguage";
    EXPECT_TRUE(found);
}

TEST_F(DemoContentTest, ArabicAndEnglishCoverTheSameKeys) {
    LoadDemo();
    InitWith(1);
    // A copy, because the switch below replaces the service's texts and the two key sets are
    // compared afterwards.
    auto arabic = loc().AllString();
    EXPECT_EQ(loc().GetString("获得{1}金币", {"25"}), "حصلت على <sprite name=\"5\"><sprite name=\"2\"> عملة");
    EXPECT_EQ(loc().GetString("正在加载中"), "جار تحميل اللعبة");
    Change(2);
    EXPECT_EQ(loc().GetString("获得{1}金币", {"25"}), "You got 25 coins");
    EXPECT_EQ(loc().GetString("版本号{1}<n>资源{2}", {"1.0", "3"}), "Version 1.0\nResources 3");
    // Equal sizes plus every Arabic key found in English means the key sets match; either check
    // alone would miss extra keys on one side.
    EXPECT_EQ(loc().AllString().size(), arabic.size());
    for (const auto& [key, value] : arabic) EXPECT_TRUE(loc().AllString().count(key)) << key;
}

}  // namespace
}  // namespace LocTest
