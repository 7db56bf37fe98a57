/*
 * Checks the value types by themselves, without a database file: cells, parameter sets, rows and
 * tables. They share a tolerant style, in which a wrong kind, a blank name, a null entry or a bad
 * index gives 0, null or no effect instead of an exception. LogCapture separates the cases that
 * report an error from those that must stay silent.
 */
#include <gtest/gtest.h>

#include "HUD/DataBase/Sqlite/DataContainer.h"
#include "HUD/DataBase/Sqlite/DataTable.h"
#include "HUD/DataBase/Sqlite/ListQueryParam.h"
#include "HUD/DataBase/Sqlite/QueryParam.h"
#include "HUD/DataBase/Sqlite/TableRow.h"
#include "platform/core/Debug.h"
#include "support/EngineFixture.h"

using namespace Tarvik::Database;
using Engine::LogCapture;
using Engine::LogType;

namespace {

class Values : public TestSupport::EngineFixture {};

// Each kind answers only its own getter; the others give 0 or null.
TEST_F(Values, TypedGettersAnswerOnlyTheirKind) {
    struct Case {
        const char* name;
        DataContainer cell;
        EContainerDataType kind;
        std::int64_t asLong;
        double asDouble;
        std::optional<std::string> asString;
        std::optional<Bytes> asBytes;
    };
    // No conversion takes place: the text "7" gives 0 from GetLong, and 2.5 is not cut to 2. A
    // null string or null bytes keep their kind, which sets them apart from the empty container.
    const Case cases[] = {
        {"empty", DataContainer(), EContainerDataType::None, 0, 0, std::nullopt, std::nullopt},
        {"long", DataContainer(std::int64_t{1} << 40), EContainerDataType::Long, std::int64_t{1} << 40, 0, std::nullopt, std::nullopt},
        {"double", DataContainer(2.5), EContainerDataType::Double, 0, 2.5, std::nullopt, std::nullopt},
        {"string", DataContainer("7"), EContainerDataType::String, 0, 0, "7", std::nullopt},
        {"null string", DataContainer(std::optional<std::string>()), EContainerDataType::String, 0, 0, std::nullopt, std::nullopt},
        {"bytes", DataContainer(std::optional<Bytes>(Bytes{0, 1, 255})), EContainerDataType::Btyes, 0, 0, std::nullopt, Bytes{0, 1, 255}},
        {"null bytes", DataContainer(std::optional<Bytes>()), EContainerDataType::Btyes, 0, 0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.cell.GetDataType(), c.kind);
        EXPECT_EQ(c.cell.GetLong(), c.asLong);
        EXPECT_EQ(c.cell.GetDouble(), c.asDouble);
        EXPECT_EQ(c.cell.GetString(), c.asString);
        EXPECT_EQ(c.cell.GetBytes(), c.asBytes);
    }
    DataContainer named(5);
    named.SetName("id");
    EXPECT_EQ(named.GetName(), "id");
    // An int argument is stored as a 64-bit integer; std::get would throw if the variant held
    // another type.
    EXPECT_EQ(std::get<std::int64_t>(named.GetOriginValue()), 5);
}

TEST_F(Values, BlankParameterNamesAreIgnored) {
    QueryParam p;
    p.AddLong("   ", 1);
    p.AddString("", "x");
    // Tabs and line breaks count as blank, not just spaces.
    p.AddDouble("\t\n", 1.5);
    p.AddBytes(" ", Bytes{1});
    EXPECT_TRUE(p.GetParams().empty());
    p.AddLong(":a", 1);
    // A null value still adds a parameter of kind String, because the name alone decides whether
    // it is kept.
    p.AddString("@b", std::nullopt);
    p.AddDouble("$c", 0.5);
    p.AddBytes(":d", Bytes{9});
    ASSERT_EQ(p.GetParams().size(), 4u);
    EXPECT_EQ(p.GetParams()[0].GetName(), ":a");
    EXPECT_EQ(p.GetParams()[1].GetDataType(), EContainerDataType::String);
    EXPECT_EQ(p.GetParams()[3].GetBytes(), Bytes{9});

    ListQueryParam list;
    // A null set is dropped, so the list ends with one entry, not two.
    list.AddParam(nullptr);
    list.AddParam(std::make_shared<QueryParam>(p));
    EXPECT_EQ(list.GetParams().size(), 1u);
}

TEST_F(Values, RowIndexesOutsideTheRowGiveNull) {
    LogCapture log;
    TableRow row;
    EXPECT_EQ(row.GetKey(), nullptr);  // empty row: silent
    EXPECT_EQ(log.Count(LogType::Error), 0u);

    row.AddRecord(std::make_shared<DataContainer>(1));
    row.AddRecord(std::make_shared<DataContainer>("b"));
    EXPECT_EQ(row.RecordCount(), 2);
    // The nearest indexes outside a row of two cells, one on either side of 0 and 1.
    for (int bad : {-1, 2}) {
        log.Clear();
        EXPECT_EQ(row.GetAt(bad), nullptr);
        EXPECT_EQ(row.GetData(bad), nullptr);
        EXPECT_TRUE(log.Contains("record index out of range", LogType::Error)) << bad;
    }
    EXPECT_EQ(row.GetAt(1)->GetString(), "b");
    EXPECT_EQ(row.GetKey()->GetLong(), 1);
    row.SetKeyIndex(1);
    EXPECT_EQ(row.GetDataKey()->GetString(), "b");
    // A negative index leaves the previous key in place, so it stays 1 and does not fall back to
    // 0.
    row.SetKeyIndex(-3);  // ignored
    EXPECT_EQ(row.mKeyIndex, 1);
    // An index past the end is accepted, since rows can still grow. Until then GetKey gives null
    // without the error that GetAt logs.
    row.SetKeyIndex(5);
    log.Clear();
    EXPECT_EQ(row.GetKey(), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

TEST_F(Values, TableAddRowSetsTheBackReference) {
    auto table = std::make_shared<DataTable>();
    auto row = std::make_shared<TableRow>();
    table->AddRow(row);
    ASSERT_EQ(table->GetRows().size(), 1u);
    // AddRow itself links the row to its table; nothing else here sets the reference.
    EXPECT_EQ(row->GetTable(), table);
    table.reset();
    EXPECT_EQ(row->GetTable(), nullptr);  // the row does not keep its table alive
}

}  // namespace
