/*
 * Drives SqliteDataBase against real files: opening and closing, Execute, ExecuteMany and Query,
 * parameter binding, passwords and file operations. A typical test makes a file with OpenNew,
 * changes it through Execute or ExecuteMany and reads it back through Query as rows of cells. The
 * checks lean on two ways of failing: the execute calls return 0 and log an error, while Query
 * throws. LogCapture is therefore created before the step whose messages matter, and cleared where
 * older messages would blur the next check. Where a file is inspected from outside, its connection
 * goes first, by Close or at the end of a block.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DbFixture.h"
#include "HUD/DataBase/Sqlite/DataContainer.h"
#include "HUD/DataBase/Sqlite/DataTable.h"
#include "HUD/DataBase/Sqlite/TableRow.h"
#include "platform/core/Debug.h"

using namespace Tarvik::Database;
using DbTest::DbFixture;
using Engine::LogCapture;
using Engine::LogType;
namespace fs = std::filesystem;

namespace {

class Sqlite : public DbFixture {
protected:
    // Values of column col of every row, as text ("null" for a null text).
    static std::vector<std::string> Column(const std::shared_ptr<IDataTable>& t, int col) {
        // Cells are compared as text so that a whole column fits in one vector comparison. A NULL
        // in a column declared INTEGER has kind Long and reads as "0" here, not "null". Doubles,
        // blobs and cells without a kind become "?".
        std::vector<std::string> out;
        for (const auto& row : t->GetRows()) {
            auto cell = std::static_pointer_cast<DataContainer>(row->GetAt(col));
            switch (cell->GetDataType()) {
                case EContainerDataType::Long: out.push_back(std::to_string(cell->GetLong())); break;
                case EContainerDataType::String: out.push_back(cell->GetString().value_or("null")); break;
                default: out.push_back("?"); break;
            }
        }
        return out;
    }
    // One parameter set for statements using :id and :name. A statement that mentions just one of
    // them can take it too, since a name missing from the SQL is ignored.
    static std::shared_ptr<QueryParam> Params(std::int64_t id, const std::string& name) {
        auto p = std::make_shared<QueryParam>();
        p->AddLong(":id", id);
        p->AddString(":name", name);
        return p;
    }
};

TEST_F(Sqlite, OpenAndClosePaths) {
    LogCapture log;
    SqliteDataBase blank("  ", "");
    EXPECT_THROW(
        try { blank.Open(); } catch (const std::exception& e) {
            // The message is checked inside, then the exception is thrown again so that
            // EXPECT_THROW still sees its type.
            EXPECT_STREQ(e.what(), "sqlite dbPath not specified");
            throw;
        },
        std::runtime_error);
    // A blank path makes Close throw as well, unlike a database that has a name but was not
    // opened.
    EXPECT_THROW(blank.Close(), std::runtime_error);

    SqliteDataBase missing("missing.db", "");
    EXPECT_FALSE(missing.Open());
    // The path follows the message text directly, with no separator between them.
    EXPECT_TRUE(log.Contains("db file not exists" + SqliteDataBase::GetDbPath("missing.db"), LogType::Error));
    EXPECT_FALSE(SqliteDataBase::Exists("missing.db"));  // Open never creates the file
    missing.Close();  // closed: nothing happens

    ASSERT_TRUE(SqliteDataBase::CreateDBFile("a.db"));
    SqliteDataBase db("a.db", "");
    EXPECT_FALSE(db.IsOpen());
    ASSERT_TRUE(db.Open());
    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(db.IsValid());
    EXPECT_FALSE(db.Open());  // twice: refused, still open
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(db.Execute("CREATE TABLE t(id INTEGER)", nullptr), 0);
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(db.Query("SELECT 1", nullptr)->GetRows().size(), 0u);  // closed: empty, silent
    ASSERT_TRUE(db.Open());  // reopen
    // count(*) gives one row even for an empty table. What this proves is that t was stored: with
    // the table missing, Query would throw.
    EXPECT_EQ(db.Query("SELECT count(*) FROM t", nullptr)->GetRows().size(), 1u);
    EXPECT_EQ(db.GetName(), "a.db");
    EXPECT_EQ(db.GetPath(), (DbDir() / "a.db").string());
}

TEST_F(Sqlite, WrongPasswordFailsAtOpen) {
    {
        // The table puts content into the file; a file of 0 bytes holds nothing that a wrong key
        // could fail to decrypt. The block ends the first connection before the others try.
        auto db = OpenNew("secret.db", "right pw");
        db->Execute("CREATE TABLE t(v TEXT)", nullptr);
    }
    LogCapture log;
    // A wrong password and a missing one must fail the same way, and already in Open rather than
    // at the first query.
    for (const char* pwd : {"wrong", ""}) {
        SCOPED_TRACE(pwd);
        SqliteDataBase db("secret.db", pwd);
        EXPECT_FALSE(db.Open());
        EXPECT_FALSE(db.IsOpen());
        EXPECT_TRUE(log.Contains("open sqlite errorfile is encrypted or is not a database", LogType::Error)) << log.Dump();
    }
    SqliteDataBase db("secret.db", "right pw");
    EXPECT_TRUE(db.Open());
    // The log also covers the successful open just above, so the correct password must not leak
    // from there either.
    for (const auto& m : log.Messages()) EXPECT_EQ(m.condition.find("right pw"), std::string::npos);
}

TEST_F(Sqlite, AffectedRowCounts) {
    auto db = OpenNew("count.db");
    struct Case {
        const char* sql;
        int rows;
    };
    // The order matters, as each statement works on the rows left by those before it. Ids 1 to 4
    // exist when the first UPDATE runs, so id > 1 matches 3. The pair adds id 5 and deletes ids 1
    // and 2, and the counts of both statements are summed: 1 + 2 = 3. Ids 3, 4 and 5 remain for
    // the final DELETE, which gives 3 again. Statements that change no rows report 0.
    const Case cases[] = {
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)", 0},
        {"INSERT INTO t(name) VALUES('a')", 1},
        {"INSERT INTO t(name) VALUES('b'),('c'),('d')", 3},
        // DDL right after an insert does not repeat the insert's count.
        {"CREATE INDEX ix ON t(name)", 0},
        {"UPDATE t SET name = name || '!' WHERE id > 1", 3},
        {"UPDATE t SET name = 'x' WHERE id > 100", 0},
        {"INSERT INTO t(name) VALUES('e'); DELETE FROM t WHERE id <= 2", 3},
        {"SELECT * FROM t", 0},
        {"DELETE FROM t", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(db->Execute(c.sql, nullptr), c.rows) << c.sql;
}

TEST_F(Sqlite, FailingExecuteRollsBackEverything) {
    auto db = OpenNew("fail.db");
    db->Execute("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT NOT NULL)", nullptr);
    LogCapture log;
    // The first statement runs, the second fails: neither is kept.
    EXPECT_EQ(db->Execute("INSERT INTO t VALUES(1, 'a'); INSERT INTO t VALUES(2, NULL)", nullptr), 0);
    EXPECT_TRUE(log.Contains("execute failed NOT NULL constraint failed: t.name", LogType::Error)) << log.Dump();
    EXPECT_EQ(db->Execute("INSERT INTO nowhere VALUES(1)", nullptr), 0);
    EXPECT_TRUE(log.Contains("execute failed no such table: nowhere", LogType::Error)) << log.Dump();
    // The first INSERT was valid by itself, so a count of 0 shows that it was undone with the
    // failing one.
    EXPECT_EQ(db->Query("SELECT count(*) FROM t", nullptr)->GetRows()[0]->GetAt(0)->GetLong(), 0);
    // The connection is usable afterwards.
    EXPECT_EQ(db->Execute("INSERT INTO t VALUES(1, 'a')", nullptr), 1);
}

TEST_F(Sqlite, ExecuteManyRunsOneTransaction) {
    auto db = OpenNew("many.db");
    db->Execute("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)", nullptr);
    const std::string insert = "INSERT INTO t VALUES(:id, :name)";

    ListQueryParam ok;
    // The sets carry ids 1, 2 and 3. They serve again below with an UPDATE and on the closed
    // connection.
    for (int i = 1; i <= 3; ++i) ok.AddParam(Params(i, "n" + std::to_string(i)));
    EXPECT_EQ(db->ExecuteMany(insert, &ok), 3);

    LogCapture log;
    // The third statement hits the primary key: nothing of the batch stays.
    ListQueryParam bad;
    // Two acceptable rows come before the duplicate id 1, so there is work to undo when the batch
    // fails.
    bad.AddParam(Params(10, "x"));
    bad.AddParam(Params(11, "y"));
    bad.AddParam(Params(1, "dup"));
    bad.AddParam(Params(12, "z"));
    EXPECT_EQ(db->ExecuteMany(insert, &bad), 0);
    EXPECT_TRUE(log.Contains("executemany failed UNIQUE constraint failed: t.id", LogType::Error)) << log.Dump();
    EXPECT_EQ(Column(db->Query("SELECT id FROM t ORDER BY id", nullptr), 0), (std::vector<std::string>{"1", "2", "3"}));

    ListQueryParam empty;
    // An empty list and a null list are both valid input that does nothing and returns 0.
    EXPECT_EQ(db->ExecuteMany(insert, &empty), 0);
    EXPECT_EQ(db->ExecuteMany(insert, nullptr), 0);
    // The result is the sum over the sets: id >= 1 matches 3 rows, id >= 2 matches 2 and id >= 3
    // matches 1, so 6. The sets also hold :name, which this SQL does not use.
    EXPECT_EQ(db->ExecuteMany("UPDATE t SET name = 'u' WHERE id >= :id", &ok), 3 + 2 + 1);

    db->Close();
    // The failed batch left an error in the log, which would break the check for silence below.
    log.Clear();
    EXPECT_EQ(db->ExecuteMany(insert, &ok), 0);  // closed: silent
    EXPECT_EQ(db->Execute(insert, ok.GetParams()[0].get()), 0);
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(Sqlite, CellKindsFollowDeclaredTypes) {
    auto db = OpenNew("kinds.db");
    db->Execute(
        "CREATE TABLE k(i INT, bi BIGINT, t TEXT, vc VARCHAR(10), r REAL, f FLOAT, d DOUBLE, b BLOB, n NUMERIC, u)", nullptr);
    // One row with a value in each column and one with NULL throughout, so the kind taken from the
    // declaration can be told from the kind taken from the value.
    db->Execute("INSERT INTO k VALUES(1, 2, 'x', 'y', 1.5, 2.5, 3.5, x'0102', 7, 'free')", nullptr);
    db->Execute("INSERT INTO k VALUES(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)", nullptr);
    // The two expressions have no declared type and behave like the untyped column. With i = 1 and
    // r = 1.5 they give 42 as Long and 0.5 as Double; from the NULL row they give cells of kind
    // None.
    auto t = db->Query("SELECT i, bi, t, vc, r, f, d, b, n, u, i + 41 AS e, r / 3 AS ef FROM k ORDER BY rowid", nullptr);
    ASSERT_EQ(t->GetRows().size(), 2u);
    using K = EContainerDataType;
    // kind is expected in the row with values, nullKind in the row of NULLs.
    struct Col {
        const char* name;
        K kind;
        K nullKind;
    };
    const Col cols[] = {
        {"i", K::Long, K::Long},     {"bi", K::Long, K::Long},     {"t", K::String, K::String}, {"vc", K::String, K::String},
        {"r", K::Double, K::Double}, {"f", K::Double, K::Double}, {"d", K::Double, K::Double}, {"b", K::Btyes, K::Btyes},
        // Numeric and untyped columns take the kind of the value; a null there has none.
        {"n", K::Long, K::None},     {"u", K::String, K::None},    {"e", K::Long, K::None},     {"ef", K::Double, K::None},
    };
    // 12 is the length of both the select list and cols, which must stay in the same order.
    for (int c = 0; c < 12; ++c) {
        SCOPED_TRACE(cols[c].name);
        auto v = std::static_pointer_cast<DataContainer>(t->GetRows()[0]->GetAt(c));
        auto n = std::static_pointer_cast<DataContainer>(t->GetRows()[1]->GetAt(c));
        EXPECT_EQ(v->GetDataType(), cols[c].kind);
        EXPECT_EQ(n->GetDataType(), cols[c].nullKind);
        EXPECT_EQ(v->GetName(), cols[c].name);
        EXPECT_EQ(n->GetName(), cols[c].name);
        // A NULL cell answers 0 or null from these four getters, whatever its kind, so a Long cell
        // holding NULL cannot be told from a stored 0 by GetLong.
        EXPECT_EQ(n->GetLong(), 0);
        EXPECT_EQ(n->GetDouble(), 0);
        EXPECT_EQ(n->GetString(), std::nullopt);
        EXPECT_EQ(n->GetBytes(), std::nullopt);
    }
    auto row = t->GetRows()[0];
    EXPECT_EQ(row->GetAt(0)->GetLong(), 1);
    EXPECT_EQ(row->GetAt(3)->GetString(), "y");
    EXPECT_EQ(row->GetAt(6)->GetDouble(), 3.5);
    EXPECT_EQ(row->GetAt(7)->GetBytes(), (Bytes{1, 2}));
    EXPECT_EQ(row->GetAt(9)->GetString(), "free");
    EXPECT_EQ(row->GetAt(10)->GetLong(), 42);
    // Without SetKeyIndex the key is column 0, and GetKey hands out the same cell object, not a
    // copy.
    EXPECT_EQ(row->GetKey(), row->GetAt(0));
}

TEST_F(Sqlite, SameNamedBlobColumnsKeepTheirOwnBytes) {
    auto db = OpenNew("blob.db");
    db->Execute("CREATE TABLE a(data BLOB); CREATE TABLE b(data BLOB)", nullptr);
    db->Execute("INSERT INTO a VALUES(x'01'); INSERT INTO b VALUES(x'0203')", nullptr);
    // Both result columns are called data, so bytes looked up by column name would mix them up.
    // One row in each table makes the cross join a single row.
    auto t = db->Query("SELECT a.data, b.data FROM a, b", nullptr);
    ASSERT_EQ(t->GetRows().size(), 1u);
    auto row = t->GetRows()[0];
    EXPECT_EQ(row->GetAt(0)->GetName(), "data");
    EXPECT_EQ(row->GetAt(1)->GetName(), "data");
    EXPECT_EQ(row->GetAt(0)->GetBytes(), Bytes{1});
    EXPECT_EQ(row->GetAt(1)->GetBytes(), (Bytes{2, 3}));
}

TEST_F(Sqlite, CopiedCellsKeepTheirColumnNameAfterTheResultGoes) {
    auto db = OpenNew("names.db");
    db->Execute("CREATE TABLE t(a_rather_long_column_name INTEGER)", nullptr);
    db->Execute("INSERT INTO t VALUES(7)", nullptr);
    auto t = db->Query("SELECT a_rather_long_column_name FROM t", nullptr);
    // The copy has to be taken before the next line, which moves the contents out of the same
    // cell.
    auto cell = *std::dynamic_pointer_cast<DataContainer>(t->GetRows()[0]->GetAt(0));
    DataContainer moved = std::move(*std::dynamic_pointer_cast<DataContainer>(t->GetRows()[0]->GetAt(0)));
    // Drops the table handle, so a name that merely pointed into the result would dangle in the
    // checks below.
    t.reset();
    EXPECT_EQ(cell.GetName(), "a_rather_long_column_name");
    EXPECT_EQ(moved.GetName(), "a_rather_long_column_name");
    EXPECT_EQ(cell.GetLong(), 7);
}

TEST_F(Sqlite, QueryFailuresReachTheCaller) {
    auto db = OpenNew("q.db");
    LogCapture log;
    try {
        // Query throws with the plain SQLite message, where Execute would log it behind "execute
        // failed" and return 0.
        db->Query("SELECT * FROM nowhere", nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no such table: nowhere");
    }
    EXPECT_THROW(db->Query("SELEC 1", nullptr), std::runtime_error);
    EXPECT_EQ(log.Count(LogType::Error), 0u);  // no log of its own
    // The cached command is usable again.
    db->Execute("CREATE TABLE nowhere(v INT)", nullptr);
    // The same text as the failed query above. It must now compile against the new table and give
    // an empty result.
    EXPECT_EQ(db->Query("SELECT * FROM nowhere", nullptr)->GetRows().size(), 0u);
}

TEST_F(Sqlite, ParametersAreBoundByName) {
    auto db = OpenNew("param.db");
    db->Execute("CREATE TABLE p(id INTEGER, s TEXT, d REAL, b BLOB)", nullptr);
    LogCapture log;

    QueryParam p;
    p.AddLong(":id", 1);
    p.AddString(":s", "");  // empty text binds NULL
    // The prefix belongs to the name and has to match the one in the SQL; the characters :, @ and
    // $ are all accepted.
    p.AddDouble("@d", 0.25);
    // Unlike empty text, empty bytes are stored as a value: a blob of length zero, which typeof
    // tells from NULL below.
    p.AddBytes("$b", Bytes{});
    EXPECT_EQ(db->Execute("INSERT INTO p VALUES(:id, :s, @d, $b)", &p), 1);

    QueryParam q;
    q.AddLong(":id", 2);
    q.AddString("   ", "skipped");  // adds nothing: :s stays unbound
    q.AddString("s", "no prefix");  // does not match ":s"
    // Put straight into mParams, because a default container has kind None and the Add methods
    // used here take typed values. The refusal is logged, :b stays NULL and the statement still
    // runs, which is why the insert counts 1.
    q.mParams.emplace_back();       // a None value is refused
    q.mParams.back().SetName(":b");
    q.AddString(":unused", "ignored");
    EXPECT_EQ(db->Execute("INSERT INTO p VALUES(:id, :s, NULL, :b)", &q), 1);
    EXPECT_TRUE(log.Contains("not supported dataContainer type", LogType::Error));

    // Values are data, never SQL.
    QueryParam evil;
    evil.AddLong(":id", 3);
    evil.AddString(":s", "x'); DROP TABLE p; --");
    EXPECT_EQ(db->Execute("INSERT INTO p(id, s) VALUES(:id, :s)", &evil), 1);

    // typeof(b) is selected because it separates an empty blob ("blob") from NULL ("null") without
    // relying on the getters.
    auto t = db->Query("SELECT id, s, d, b, typeof(b) FROM p ORDER BY id", nullptr);
    ASSERT_EQ(t->GetRows().size(), 3u);
    auto r1 = t->GetRows()[0];
    EXPECT_EQ(r1->GetAt(1)->GetString(), std::nullopt);
    EXPECT_EQ(r1->GetAt(2)->GetDouble(), 0.25);
    EXPECT_EQ(r1->GetAt(3)->GetBytes(), Bytes{});
    EXPECT_EQ(r1->GetAt(4)->GetString(), "blob");
    auto r2 = t->GetRows()[1];
    EXPECT_EQ(r2->GetAt(1)->GetString(), std::nullopt);
    EXPECT_EQ(r2->GetAt(4)->GetString(), "null");
    // The text comes back unchanged, and the table it names still answers queries.
    EXPECT_EQ(t->GetRows()[2]->GetAt(1)->GetString(), "x'); DROP TABLE p; --");

    // A cached statement run again without a value does not keep the earlier one.
    {
        // The block destroys the parameter before the second run. SQLite keeps bindings when a
        // statement is reset, so they must be cleared, or the old 40 characters could show up
        // again.
        QueryParam once;
        once.AddString(":x", std::string(40, 'x'));
        EXPECT_EQ(db->Query("SELECT :x IS NULL, :x", &once)->GetRows()[0]->GetAt(1)->GetString(), std::string(40, 'x'));
    }
    // The SQL text must match the one above exactly; otherwise a new statement would be prepared
    // and nothing would be proved about reuse.
    auto again = db->Query("SELECT :x IS NULL, :x", nullptr)->GetRows()[0];
    EXPECT_EQ(again->GetAt(0)->GetLong(), 1);
    EXPECT_EQ(again->GetAt(1)->GetString(), std::nullopt);

    QueryParam sel;
    sel.AddLong(":min", 2);
    EXPECT_EQ(Column(db->Query("SELECT id FROM p WHERE id >= :min ORDER BY id", &sel), 0),
              (std::vector<std::string>{"2", "3"}));
}

TEST_F(Sqlite, CachedCommandsSurviveSchemaChangesAndMixedTexts) {
    auto db = OpenNew("cache.db");
    db->Execute("CREATE TABLE t(a INTEGER)", nullptr);
    const std::string ins = "INSERT INTO t(a) VALUES(:a)";
    const std::string sel = "SELECT * FROM t ORDER BY a";
    // The insert text stays the same for 40 rounds while the selects differ, so the insert is a
    // command worth keeping and the selects fill the cache around it.
    for (int i = 0; i < 40; ++i) {
        QueryParam p;
        p.AddLong(":a", i);
        EXPECT_EQ(db->Execute(ins, &p), 1);
        // A different text for each round pushes old commands out of the cache.
        db->Query("SELECT " + std::to_string(i), nullptr);
        // Changes the table after 21 inserts. The remaining 19 use the old insert text on the new
        // schema and must still add one row each.
        if (i == 20) db->Execute("ALTER TABLE t ADD COLUMN b TEXT", nullptr);
    }
    auto t = db->Query(sel, nullptr);
    ASSERT_EQ(t->GetRows().size(), 40u);
    EXPECT_EQ(t->GetRows()[0]->GetAt(1)->GetName(), "b");  // the cached select sees the new column
    db->Close();
    EXPECT_TRUE(SqliteDataBase::DeleteDBFile("cache.db"));
    EXPECT_FALSE(SqliteDataBase::Exists("cache.db"));
}

TEST_F(Sqlite, FileOperations) {
    EXPECT_FALSE(fs::exists(DbDir()));
    // Asking for a path touches nothing on disk; the folder appears with CreateDBFile.
    EXPECT_EQ(SqliteDataBase::GetDbPath("x.db"), (DbDir() / "x.db").string());
    EXPECT_FALSE(SqliteDataBase::Exists("x.db"));
    ASSERT_TRUE(SqliteDataBase::CreateDBFile("x.db"));  // creates the folder too
    EXPECT_TRUE(SqliteDataBase::Exists("x.db"));
    EXPECT_EQ(fs::file_size(DbDir() / "x.db"), 0u);
    {
        // Opened without OpenNew, which would first call CreateDBFile and replace the file.
        auto db = std::make_shared<SqliteDataBase>("x.db", "");
        ASSERT_TRUE(db->Open());
        db->Execute("CREATE TABLE t(a)", nullptr);
    }
    EXPECT_GT(fs::file_size(DbDir() / "x.db"), 0u);
    ASSERT_TRUE(SqliteDataBase::CreateDBFile("x.db"));  // replaced by an empty one
    EXPECT_EQ(fs::file_size(DbDir() / "x.db"), 0u);
    EXPECT_TRUE(SqliteDataBase::DeleteDBFile("x.db"));
    EXPECT_FALSE(SqliteDataBase::Exists("x.db"));
    EXPECT_TRUE(SqliteDataBase::DeleteDBFile("x.db"));  // already gone: fine
}

TEST_F(Sqlite, NamesLeavingTheFolderAreRefused) {
    // A file beside the database folder that an escaping name would reach.
    fs::create_directories(DbDir());
    const fs::path outside = DbDir().parent_path() / "victim.db";
    // Exactly 4 bytes, which the file size check after the loop relies on.
    std::ofstream(outside) << "keep";
    // Parent and current folder, an empty name, subfolders with either separator, an absolute path
    // and a name with a zero byte. The last one needs its explicit length, as a C string would end
    // at "a".
    const std::string names[] = {"../victim.db", "..", ".", "", "sub/x.db", "sub\\x.db", outside.string(),
                                 std::string("a\0b", 3)};
    LogCapture log;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // For the empty name the expected message is the start of the others too, so without
        // clearing, an earlier round could satisfy the check.
        log.Clear();
        EXPECT_EQ(SqliteDataBase::GetDbPath(name), "");
        EXPECT_FALSE(SqliteDataBase::Exists(name));
        EXPECT_FALSE(SqliteDataBase::CreateDBFile(name));
        EXPECT_FALSE(SqliteDataBase::DeleteDBFile(name));
        // Returns nothing, so the refusal shows in the log, in the absence of an exception and in
        // the untouched files at the end.
        SqliteDataBase::ChangePwd(name, "pw");
        // Open throws for a blank name, as OpenAndClosePaths shows, instead of returning false;
        // the empty one is left out here.
        if (!name.empty()) {
            SqliteDataBase db(name, "");
            EXPECT_FALSE(db.Open());
        }
        EXPECT_TRUE(log.Contains("invalid db file name: " + name, LogType::Error));
    }
    EXPECT_EQ(fs::file_size(outside), 4u);
    // The folder was created empty, so this also catches files made under an altered form of a
    // refused name.
    EXPECT_TRUE(fs::is_empty(DbDir()));
}

TEST_F(Sqlite, PasswordFileIsEncryptedAndOpensInTheTool) {
    {
        auto db = OpenNew("enc.db", "pa'ss word");
        db->Execute("CREATE TABLE t(v TEXT); INSERT INTO t VALUES('hello')", nullptr);
    }
    const std::string path = SqliteDataBase::GetDbPath("enc.db");
    // An unencrypted SQLite file begins with this text. The length 16 is given because the ending
    // zero byte belongs to it.
    EXPECT_NE(Header(path), std::string("SQLite format 3\0", 16));

    // The quote in the password is doubled for SQL in the tool, while OpenNew received it as it
    // is. Both must arrive at the same key.
    auto ok = DbTest::RunSqlcipherTool(path, "PRAGMA key = 'pa''ss word';\nSELECT v FROM t;\n", dir->path());
    EXPECT_EQ(ok.output, "hello\n");
    EXPECT_EQ(ok.status, 0);
    auto bad = DbTest::RunSqlcipherTool(path, "PRAGMA key = 'other';\nSELECT v FROM t;\n", dir->path());
    EXPECT_NE(bad.output.find("file is encrypted or is not a database"), std::string::npos) << bad.output;

    // Without a password the file is a plain SQLite file.
    {
        auto db = OpenNew("plain.db");
        db->Execute("CREATE TABLE t(v TEXT)", nullptr);
    }
    EXPECT_EQ(Header(SqliteDataBase::GetDbPath("plain.db")), std::string("SQLite format 3\0", 16));
}

TEST_F(Sqlite, ChangePwdEncryptsAPlainFile) {
    {
        auto db = OpenNew("cp.db");
        // The index and user_version lie outside the plain rows, so a conversion that copied just
        // the rows would lose them. The value 7 is read back below.
        db->Execute("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); CREATE INDEX iv ON t(v); PRAGMA user_version = 7",
                    nullptr);
        ListQueryParam list;
        for (int i = 0; i < 200; ++i) list.AddParam(Params(i, "row" + std::to_string(i)));
        ASSERT_EQ(db->ExecuteMany("INSERT INTO t VALUES(:id, :name)", &list), 200);
    }
    const std::string path = SqliteDataBase::GetDbPath("cp.db");
    SqliteDataBase::ChangePwd("cp.db", "new pw");
    EXPECT_NE(Header(path), std::string("SQLite format 3\0", 16));
    // Counts the folder's entries; cp.db alone must be there.
    EXPECT_EQ(std::distance(fs::directory_iterator(DbDir()), fs::directory_iterator()), 1);  // no temporary left

    SqliteDataBase plain("cp.db", "");
    EXPECT_FALSE(plain.Open());
    SqliteDataBase keyed("cp.db", "new pw");
    ASSERT_TRUE(keyed.Open());
    EXPECT_EQ(keyed.Query("SELECT count(*) FROM t", nullptr)->GetRows()[0]->GetAt(0)->GetLong(), 200);
    EXPECT_EQ(keyed.Query("PRAGMA user_version", nullptr)->GetRows()[0]->GetAt(0)->GetLong(), 7);
    EXPECT_EQ(Column(keyed.Query("SELECT v FROM t WHERE id = 199", nullptr), 0), std::vector<std::string>{"row199"});
    // The tool reads the file from another process, so the connection is given up first.
    keyed.Close();
    auto tool = DbTest::RunSqlcipherTool(path, "PRAGMA key = 'new pw';\nSELECT count(*) FROM t;\n", dir->path());
    EXPECT_EQ(tool.output, "200\n");

    // A file just created (empty) takes the password too.
    ASSERT_TRUE(SqliteDataBase::CreateDBFile("empty.db"));
    // An empty file has no content to convert, yet the password must hold for what is written
    // later: afterwards the header is not plain and opening without a password fails.
    SqliteDataBase::ChangePwd("empty.db", "pw2");
    SqliteDataBase empty("empty.db", "pw2");
    ASSERT_TRUE(empty.Open());
    EXPECT_EQ(empty.Execute("CREATE TABLE t(v); INSERT INTO t VALUES(1)", nullptr), 1);
    empty.Close();
    EXPECT_NE(Header(SqliteDataBase::GetDbPath("empty.db")), std::string("SQLite format 3\0", 16));
    EXPECT_FALSE(SqliteDataBase("empty.db", "").Open());
}

TEST_F(Sqlite, ChangePwdFailuresLeaveTheFileUntouched) {
    LogCapture log;
    // A missing file is logged and does not throw, unlike the two refusals below.
    SqliteDataBase::ChangePwd("none.db", "pw");
    EXPECT_TRUE(log.Contains("changepwd error not exists db ", LogType::Error));

    {
        auto db = OpenNew("keyed.db", "Sesame-old");
        db->Execute("CREATE TABLE t(v)", nullptr);
    }
    const std::string keyedPath = SqliteDataBase::GetDbPath("keyed.db");
    // Size and first bytes together serve as a cheap sign that the refused change wrote nothing;
    // opening with the old password then confirms it.
    const auto before = fs::file_size(keyedPath);
    const std::string header = Header(keyedPath);
    EXPECT_THROW(SqliteDataBase::ChangePwd("keyed.db", "Sesame-new"), std::runtime_error);  // not password-less
    EXPECT_EQ(Header(keyedPath), header);
    EXPECT_EQ(fs::file_size(keyedPath), before);
    SqliteDataBase stillOld("keyed.db", "Sesame-old");
    EXPECT_TRUE(stillOld.Open());

    auto open = OpenNew("open.db");
    open->Execute("CREATE TABLE t(v)", nullptr);
    EXPECT_THROW(SqliteDataBase::ChangePwd("open.db", "Sesame-new"), std::runtime_error);  // would cut off the open connection
    open->Close();
    SqliteDataBase::ChangePwd("open.db", "");  // no password: nothing changes
    EXPECT_EQ(Header(SqliteDataBase::GetDbPath("open.db")), std::string("SQLite format 3\0", 16));
    // keyed.db and open.db: no temporary remains, and none.db was not created by the failed call.
    EXPECT_EQ(std::distance(fs::directory_iterator(DbDir()), fs::directory_iterator()), 2);
    // Both passwords start with "Sesame", so one search covers the old and the new.
    for (const auto& m : log.Messages()) EXPECT_EQ(m.condition.find("Sesame"), std::string::npos) << m.condition;
}

TEST_F(Sqlite, ResultRowsOutliveTheirTableAndGrowOnTheirOwn) {
    auto db = OpenNew("rows.db");
    db->Execute("CREATE TABLE t(id INTEGER, v TEXT); INSERT INTO t VALUES(1, 'a'); INSERT INTO t VALUES(2, 'b')", nullptr);
    std::shared_ptr<ITableRow> first;
    std::shared_ptr<IDataContainer> cell;
    std::shared_ptr<TableRow> second;
    {
        auto table = db->Query("SELECT id, v FROM t ORDER BY id", nullptr);
        first = table->GetRows()[0];
        // GetTable, AddRecord and RecordCount are reached through TableRow, so this row is cast
        // down from the interface.
        second = std::static_pointer_cast<TableRow>(table->GetRows()[1]);
        cell = first->GetAt(1);
        EXPECT_EQ(second->GetTable().get(), table.get());
    }
    EXPECT_EQ(second->GetTable(), nullptr);  // rows do not keep their table
    EXPECT_EQ(cell->GetString(), "a");
    // The row starts with 2 cells and grows to 52. The value i lands at index i + 2, so index 51
    // holds 49.
    for (int i = 0; i < 50; ++i) second->AddRecord(std::make_shared<DataContainer>(i));
    EXPECT_EQ(second->RecordCount(), 52);
    EXPECT_EQ(second->GetAt(1)->GetString(), "b");
    EXPECT_EQ(second->GetAt(51)->GetLong(), 49);
    // Compares pointers: growing one row must not move or replace the cells of another row from
    // the same result.
    EXPECT_EQ(first->GetAt(1), cell);  // the neighbour row is untouched
    EXPECT_EQ(std::static_pointer_cast<TableRow>(first)->RecordCount(), 2);
}

}  // namespace
