/*
 * Covers two tab-separated text formats: key/value lines, and tables whose first line names the
 * columns. Text is parsed, looked up, changed and written out again, and several tests parse the
 * output once more to show that nothing is lost. Faults fall into two groups: a bad line or a
 * missing id is logged or skipped and parsing goes on, while a repeated key or id throws and no
 * result is returned. Tables answer a failed lookup with a shared empty row, so results can be
 * used without a null check. Line endings on output follow the platform of the current world.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "BaseFrame/Common/ConfigUtil.h"
#include "platform/core/Debug.h"
#include "support/EngineFixture.h"

using namespace Tarvik;
using Engine::LogCapture;
using Engine::LogType;

namespace {

// The name is free text printed on failure. Test names use the case index instead, because they
// may not contain spaces or commas.
struct KVCase {
    const char* name;
    std::string text;
    std::map<std::string, std::string> expected;
};

class ParseKVPairCases : public ::testing::TestWithParam<KVCase> {};

TEST_P(ParseKVPairCases, GivesThePairs) {
    const auto& c = GetParam();
    EXPECT_EQ(ConfigUtil::ParseKVPair(c.text), c.expected) << c.name;
}

// A line counts only if it has exactly one tab, so "a\tb\tc" is skipped while "lan\t" is kept with
// an empty value. Both parts are trimmed of Unicode white space, such as U+3000 and U+00A0, but
// the zero-width U+200B is not white space and stays.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseKVPairCases,
    ::testing::Values(KVCase{"one pair, word without tab ignored", "key\tvalue\nword", {{"key", "value"}}},
                      KVCase{"two tabs ignored", "a\tb\tc\nk\tv", {{"k", "v"}}},
                      KVCase{"trimmed", "  key \t  value  \r\n", {{"key", "value"}}},
                      KVCase{"CR, LF and CRLF breaks", "a\t1\rb\t2\nc\t3\r\nd\t4", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
                      KVCase{"empty value kept", "lan\t\n", {{"lan", ""}}},
                      KVCase{"blank text", "  \n ", {}},
                      KVCase{"empty text", "", {}},
                      KVCase{"Unicode white space trimmed", "\u00A0key\u3000\t\u2003value\u00A0\u0085\nk2\t\u3000",
                             {{"key", "value"}, {"k2", ""}}},
                      KVCase{"other marks kept", "\u00B7k\u200B\tv\u00E9", {{"\u00B7k\u200B", "v\u00E9"}}},
                      KVCase{"Unicode-blank text", "\u3000\u00A0\n\u2028", {}}),
    [](const auto& p) { return "case" + std::to_string(p.index); });

// Keys are compared after trimming, so " a " repeats "a" and the valid pair for b is lost as well.
TEST(ConfigUtilKV, DuplicateKeyFailsTheWholeParse) {
    EXPECT_THROW(ConfigUtil::ParseKVPair("a\t1\nb\t2\n a \t3"), std::invalid_argument);
}

TEST(ConfigUtilKV, ToStringWritesLinesAndNullValuesEmpty) {
    // A vector of pairs keeps its own order, so b is written before a; a value that is absent
    // leaves just the key and the tab.
    std::vector<std::pair<std::string, std::optional<std::string>>> dic = {{"b", "2"}, {"a", std::nullopt}};
    EXPECT_EQ(ConfigUtil::KVPairToString(dic), "b\t2\na\t\n");
    // The pointer is typed because a bare nullptr would not tell the template which dictionary
    // type is meant.
    const ConfigUtil::KVDictionary* none = nullptr;
    EXPECT_EQ(ConfigUtil::KVPairToString(none), "");
    ConfigUtil::KVDictionary parsed = ConfigUtil::ParseKVPair("x\t1\ny\t2");
    EXPECT_EQ(ConfigUtil::ParseKVPair(ConfigUtil::KVPairToString(parsed)), parsed);
}

class ConfigTableTest : public TestSupport::EngineFixture {};

// Rows are found by the text in their id column and visited in file order. The empty line between
// them is skipped without becoming a row.
TEST_F(ConfigTableTest, ParsesRowsById) {
    auto t = ConfigUtil::ParseTable("id\tname\tResVersion\n1\tfirst\t7\n\n2\tsecond\t8\n");
    EXPECT_EQ(t->Find("1")->GetColumnValue("ResVersion"), "7");
    EXPECT_EQ(t->Find("2")->GetColumnValue("name"), "second");
    EXPECT_EQ(t->Find("2")->GetId(), "2");
    std::vector<std::string> ids;
    t->ForEachRow([&](IConfigRow& r) { ids.push_back(*r.GetId()); });
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2"}));
    // An empty callback is accepted and does nothing.
    t->ForEachRow(nullptr);
}

// The first line is the header even when empty, so the real header below it is not promoted. With
// no fields, no later line becomes a row. The cast reaches members that the interface does not
// offer.
TEST_F(ConfigTableTest, EmptyFirstLineGivesNoFields) {
    auto t = ConfigUtil::ParseTable("\nid\tv\n1\t2");
    auto* ct = dynamic_cast<ConfigUtil::ConfigTable*>(t.get());
    ASSERT_NE(ct, nullptr);
    EXPECT_TRUE(ct->fields.empty());
    EXPECT_EQ(ct->RowCount(), 0u);
}

// Three cells against two fields: the line is logged with its text and dropped, and the next one
// is still read. The lost row then looks like any missing id.
TEST_F(ConfigTableTest, WrongWidthRowIsLoggedAndSkipped) {
    LogCapture log;
    auto t = ConfigUtil::ParseTable("id\tv\n1\t2\t3\n4\t5");
    EXPECT_TRUE(log.Contains("解析行出现错误:1\t2\t3", LogType::Error)) << log.Dump();
    EXPECT_EQ(t->Find("4")->GetColumnValue("v"), "5");
    EXPECT_EQ(t->Find("1")->GetId(), std::nullopt);
}

// Only a truly empty line is skipped. Three spaces form a row of one cell, which fails the width
// check against two fields.
TEST_F(ConfigTableTest, LineOfSpacesIsARowAndFailsWidth) {
    LogCapture log;
    ConfigUtil::ParseTable("id\tv\n   \n1\t2");
    EXPECT_TRUE(log.Contains("解析行出现错误:   ", LogType::Error));
}

TEST_F(ConfigTableTest, EmptyIdIsLoggedAndDropped) {
    LogCapture log;
    auto t = ConfigUtil::ParseTable("id\tv\n\tx\n2\ty");
    EXPECT_TRUE(log.Contains("添加Row失败", LogType::Error));
    EXPECT_EQ(dynamic_cast<ConfigUtil::ConfigTable*>(t.get())->RowCount(), 1u);
}

// An id of Unicode white space counts as empty, so two of the three rows are dropped. Looking one
// up by that same blank text gives the empty row.
TEST_F(ConfigTableTest, UnicodeBlankIdIsLoggedAndDropped) {
    LogCapture log;
    auto t = ConfigUtil::ParseTable("id\tv\n\u3000\tx\n\u00A0\ty\n2\tz");
    EXPECT_TRUE(log.Contains("添加Row失败", LogType::Error));
    EXPECT_EQ(dynamic_cast<ConfigUtil::ConfigTable*>(t.get())->RowCount(), 1u);
    EXPECT_EQ(t->Find("\u3000")->GetId(), std::nullopt);
}

// Unlike an empty id, a repeated one is not logged and skipped; the whole parse throws.
TEST_F(ConfigTableTest, DuplicateIdFailsTheParse) {
    EXPECT_THROW(ConfigUtil::ParseTable("id\tv\n1\ta\n1\tb"), std::invalid_argument);
}

// A miss is never null. One empty row object serves absent, null and blank ids, and even other
// tables, so callers can chain GetColumnValue and get "". Its missing id is what tells it from a
// real row.
TEST_F(ConfigTableTest, MissingRowIsTheSharedEmptyRow) {
    auto t = ConfigUtil::ParseTable("id\tv\n1\ta");
    auto miss = t->Find("9");
    EXPECT_EQ(miss->GetColumnValue("v"), "");
    EXPECT_EQ(miss->GetId(), std::nullopt);
    EXPECT_EQ(miss.get(), t->Find(std::nullopt).get());
    EXPECT_EQ(miss.get(), t->Find(" ").get());
    EXPECT_EQ(miss.get(), ConfigUtil::ParseTable("x\n")->Find("q").get());
}

// The unnamed column still counts towards the row width, so the line needs three cells, but its
// value is left out of lookup, iteration and output.
TEST_F(ConfigTableTest, BlankHeaderFieldDropsThatColumn) {
    auto t = ConfigUtil::ParseTable("id\t\tv\n1\tdropped\tkept");
    auto row = t->Find("1");
    EXPECT_EQ(row->ToString(), "1\tkept");
    int columns = 0;
    row->ForEachColumn([&](const std::string&, const std::optional<std::string>&) { ++columns; });
    EXPECT_EQ(columns, 2);
}

TEST_F(ConfigTableTest, CreateRowAddRemoveAndExport) {
    LogCapture log;
    EXPECT_EQ(ConfigUtil::CreateTable({}), nullptr);
    EXPECT_TRUE(log.Contains("没有指定fields", LogType::Error));

    auto t = ConfigUtil::CreateTable({"id", "name"});
    auto row = t->CreateRow();
    // A new row has an empty cell for each field, so two fields print as a single tab.
    EXPECT_EQ(row->ToString(), "\t");
    // Adding needs an id. Without one the row is logged and left out, and the same object can be
    // added once the id is set.
    t->AddRow(row);  // no id yet
    EXPECT_TRUE(log.Contains("添加Row失败", LogType::Error));
    row->SetColumnValue("id", std::string("5"));
    row->SetColumnValue("name", std::string("five"));
    // Setting a column the table does not have is ignored, as the output below shows.
    row->SetColumnValue("nothing", std::string("x"));
    t->AddRow(row);
    auto r2 = t->CreateRow();
    r2->SetColumnValue("id", std::string("6"));
    t->AddRow(r2);
    EXPECT_EQ(r2->GetId(), "6");
    // The key and the cell now disagree: GetId still says 6, while the text output uses the cell
    // and writes 7. Parsing that text again therefore finds the row under 7.
    r2->SetColumnValue("id", std::string("7"));
    EXPECT_EQ(r2->GetId(), "6");  // the id is remembered
    EXPECT_EQ(t->ToString(), "id\tname\n5\tfive\n7\t\n");

    t->RemoveRow("5");
    // Removing an empty id is accepted and changes nothing.
    t->RemoveRow("");
    EXPECT_EQ(t->Find("5")->GetId(), std::nullopt);

    auto path = (dir->path() / "table.txt").string();
    ConfigUtil::ExportTable(path, t.get());
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "id\tname\n7\t\n");
    auto back = ConfigUtil::ParseTable(ss.str());
    EXPECT_EQ(back->Find("7")->GetColumnValue("name"), "");

    // The log is cleared so that the count covers just these two calls. A blank path and a null
    // table each log one error instead of throwing.
    log.Clear();
    ConfigUtil::ExportTable(" ", t.get());
    ConfigUtil::ExportTable(path, nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 2u);
}

// The old world is released before its replacement is built with the Windows platform. The input
// uses bare LF, so the CRLF in the output comes from the platform and not from the parsed text.
TEST_F(ConfigTableTest, WindowsWritesCrLf) {
    world.reset();
    auto o = TestSupport::ManualOptions(dir->path());
    o.platform = Engine::RuntimePlatform::WindowsPlayer;
    world = std::make_unique<Engine::World>(std::move(o));
    auto t = ConfigUtil::ParseTable("id\tv\n1\t2");
    EXPECT_EQ(t->ToString(), "id\tv\r\n1\t2\r\n");
}

}  // namespace
