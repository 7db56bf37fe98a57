/*
 * Runs Lua scripts against the database classes published under Host.Tarvik.Database. A script
 * opens or creates files in the test's database folder, works on them and leaves its findings in
 * Lua globals, which the C++ side then compares. The tests cover bound parameters and typed
 * results, the ways a failure reaches a script, queries awaited in coroutines, the limits on
 * ATTACH, and the browser variant, which has no real data behind it.
 */
#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include <fstream>

#include "DbFixture.h"
#include "HUD/DataBase/DataBaseLua.h"
#include "platform/core/Debug.h"
#include "platform/lua/Lua.h"

using Engine::LogCapture;
using Engine::Lua::LuaState;

namespace {

// Binary mode keeps the bytes as they are on disk, so two reads can be compared exactly.
std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DataBaseLua : public DbTest::DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        lua = std::make_unique<LuaState>();
        Tarvik::Database::PublishDataBaseToLua(*lua);
        // The short global D is used by the scripts below in place of the full path.
        lua->DoString("D = Host.Tarvik.Database", "setup");
    }
    void TearDown() override {
        // Scripts leave database objects in Lua globals. Destroying the state first lets go of
        // them before the base fixture cleans up.
        lua.reset();
        DbFixture::TearDown();
    }
    std::unique_ptr<LuaState> lua;
};

// The first script writes three rows as a batch and one more alone; the second reads back the rows
// from id 2 on. Rows and cells count from 0, so rows[0] is id 2 and GetAt(1) is the name. An index
// past the last cell gives nil.
TEST_F(DataBaseLua, ScriptRunsParameterisedStatements) {
    // The named delimiter is needed because the script contains a closing bracket followed by a
    // quote, which would end a plain raw string early.
    lua->DoString(R"lua(
        assert(D.SqliteDataBase.CreateDBFile("s.db"))
        db = D.SqliteDataBase("s.db", "pw")
        assert(db:Open())
        assert(db:Execute("CREATE TABLE t(id INTEGER, name TEXT, score REAL, data BLOB)", nil) == 0)
        local many = D.ListQueryParam()
        for i = 1, 3 do
            local p = D.QueryParam()
            p:AddLong(":id", i)
            p:AddString(":name", i == 2 and "Robert'); DROP TABLE t; --" or ("n" .. i))
            p:AddDouble(":score", i / 2)
            p:AddBytes(":data", "a\0b" .. i)
            many:AddParam(p)
        end
        inserted = db:ExecuteMany("INSERT INTO t VALUES(:id, :name, :score, :data)", many)
        local nul = D.QueryParam()
        nul:AddLong(":id", 4)
        nul:AddString(":name", "")
        db:Execute("INSERT INTO t(id, name) VALUES(:id, :name)", nul)
    )lua", "script");
    EXPECT_EQ(lua->GetGlobal<int>("inserted"), 3);

    // Getters do not convert between kinds: GetLong on a text cell gives 0, even for "5", and
    // GetString on a number gives nil. A new DataContainer takes its kind from the Lua value, so 5
    // is Long and 0.5 is Double. Setting mFieldName renames that one cell; the same column in the
    // next row is still called score.
    lua->DoString(R"lua(
        local p = D.QueryParam()
        p:AddLong(":min", 2)
        local rows = db:Query("SELECT id, name, score, data FROM t WHERE id >= :min ORDER BY id", p):GetRows()
        count = rows.Count
        local r = rows[0]
        id = r:GetAt(0):GetLong()
        name = r:GetAt(1):GetString()
        score = r:GetAt(2):GetDouble()
        data = r:GetAt(3):GetBytes()
        kind = r:GetAt(3):GetDataType()
        field = r:GetAt(1):GetName()
        fieldName = r:GetAt(1).mFieldName
        local renamed = r:GetAt(2) renamed.mFieldName = "points"
        renamedName = renamed:GetName() .. "," .. rows[1]:GetAt(2):GetName()
        wrongKind = r:GetAt(1):GetLong()
        nullName = rows[2]:GetAt(1):GetString()
        missing = r:GetAt(9)
        key = r:GetKey():GetOriginValue()
        local K = D.EContainerDataType
        kinds = D.DataContainer(5):GetDataType() == K.Long and D.DataContainer(0.5):GetDataType() == K.Double
            and D.DataContainer("5"):GetDataType() == K.String and D.DataContainer():GetDataType() == K.None
            and D.DataContainer("5"):GetLong() == 0 and D.DataContainer(5):GetString() == nil
    )lua", "read");
    EXPECT_EQ(lua->GetGlobal<int>("count"), 3);
    EXPECT_EQ(lua->GetGlobal<int>("id"), 2);
    // The quote and the DROP TABLE text come back unchanged, since the value is bound to the
    // statement and never becomes part of the SQL. The count of three rows above shows that the
    // table is still there.
    EXPECT_EQ(lua->GetGlobal<std::string>("name"), "Robert'); DROP TABLE t; --");
    // Row 2 stored 2 / 2, so the value is exactly 1.
    EXPECT_EQ(lua->GetGlobal<double>("score"), 1.0);
    // The length is given because the data holds a zero byte, and a string built from the literal
    // alone would stop after "a".
    EXPECT_EQ(lua->GetGlobal<std::string>("data"), std::string("a\0b2", 4));
    EXPECT_TRUE(lua->Eval<bool>("return kind == D.EContainerDataType.Btyes"));
    EXPECT_EQ(lua->GetGlobal<std::string>("field"), "name");
    EXPECT_EQ(lua->GetGlobal<std::string>("fieldName"), "name");
    EXPECT_EQ(lua->GetGlobal<std::string>("renamedName"), "points,score");
    EXPECT_EQ(lua->GetGlobal<int>("wrongKind"), 0);
    EXPECT_TRUE(lua->Eval<bool>("return nullName == nil and missing == nil"));
    EXPECT_EQ(lua->GetGlobal<int>("key"), 2);
    EXPECT_TRUE(lua->GetGlobal<bool>("kinds"));
}

// Query raises a Lua error that carries the SQLite message, so scripts need pcall around it.
// Execute writes the message to the log and returns 0, the same number as a statement that changed
// no rows. Open raises when the path is blank but returns false when the key does not fit.
TEST_F(DataBaseLua, FailuresReachScriptsAsErrorsOrNeutralValues) {
    LogCapture log;
    // Creating a table in k.db before closing it matters: it writes content encrypted with the
    // first key, and without that there would be nothing for the wrong key to fail on.
    lua->DoString(R"lua(
        D.SqliteDataBase.CreateDBFile("e.db")
        local db = D.SqliteDataBase("e.db")
        db:Open()
        okQuery, queryError = pcall(db.Query, db, "SELECT * FROM nowhere", nil)
        executed = db:Execute("INSERT INTO nowhere VALUES(1)", nil)
        okOpen, openError = pcall(function() return D.SqliteDataBase("  "):Open() end)
        escaped = D.SqliteDataBase.CreateDBFile("../outside.db")
        D.SqliteDataBase.CreateDBFile("k.db")
        local keyed = D.SqliteDataBase("k.db", "right")
        keyed:Open()
        keyed:Execute("CREATE TABLE t(v)", nil)
        keyed:Close()
        opened = D.SqliteDataBase("k.db", "wrong"):Open()
    )lua", "errors");
    EXPECT_FALSE(lua->GetGlobal<bool>("okQuery"));
    EXPECT_EQ(lua->GetGlobal<std::string>("queryError"), "no such table: nowhere");
    EXPECT_EQ(lua->GetGlobal<int>("executed"), 0);
    EXPECT_TRUE(log.Contains("execute failed no such table: nowhere"));
    EXPECT_FALSE(lua->GetGlobal<bool>("okOpen"));
    EXPECT_EQ(lua->GetGlobal<std::string>("openError"), "sqlite dbPath not specified");
    EXPECT_FALSE(lua->GetGlobal<bool>("escaped"));
    EXPECT_FALSE(lua->GetGlobal<bool>("opened"));
    EXPECT_TRUE(log.Contains("open sqlite errorfile is encrypted or is not a database"));
}

// A coroutine waits on a query, then on an insert, then on a batch, and resumes after each. The
// test holds the database's slot at first, so the waiting is certain and does not depend on
// timing.
TEST_F(DataBaseLua, CoroutineYieldsOnAWaitableQuery) {
    auto db = OpenNew("co.db");
    db->Execute("CREATE TABLE t(v TEXT); INSERT INTO t VALUES('first'); INSERT INTO t VALUES('second')", nullptr);
    lua->SetGlobal("db", db);
    ASSERT_TRUE(db->sm.TryWait());  // the slot is busy: the query waits
    // The coroutine runs up to its first yield inside this call, so waitingAtStart is already set
    // when DoString returns. The rows are copied into seen before the insert, which is why "third"
    // is missing from the list checked below.
    lua->DoString(R"lua(
        seen = {}
        Host.StartCoroutine(function()
            local op = db:CoQuery("SELECT v FROM t ORDER BY rowid", nil)
            waitingAtStart = op.keepWaiting
            coroutine.yield(op)
            local rows = op.table:GetRows()
            for i = 0, rows.Count - 1 do seen[#seen + 1] = rows[i]:GetAt(0):GetString() end
            local ins = D.QueryParam()
            ins:AddString(":v", "third")
            local exec = db:CoExecute("INSERT INTO t VALUES(:v)", ins)
            coroutine.yield(exec)
            inserted = exec.rows
            local many = db:CoExecuteMany("INSERT INTO t VALUES(:v)", nil)
            coroutine.yield(many)
            manyRows = many.rows
            done = true
        end)
    )lua", "co");
    EXPECT_TRUE(lua->GetGlobal<bool>("waitingAtStart"));
    // Frames alone must not finish the query while the slot is taken.
    RunFrames(3);
    EXPECT_FALSE(lua->Eval<bool>("return done == true"));
    // Gives back the slot taken by TryWait above. Without this the query would go on waiting and
    // RunUntil would give up.
    db->sm.Release();
    ASSERT_TRUE(RunUntil([&] { return lua->Eval<bool>("return done == true"); }, 10));
    EXPECT_EQ(lua->Eval<std::string>("return table.concat(seen, ',')"), "first,second");
    EXPECT_EQ(lua->GetGlobal<int>("inserted"), 1);
    // A batch without a parameter list runs nothing and reports 0 rows, yet the coroutine still
    // resumes.
    EXPECT_EQ(lua->GetGlobal<int>("manyRows"), 0);
}

// ATTACH reaches only files inside "ClientDataBase"; the database outside stays as it was.
TEST_F(DataBaseLua, AttachOutsideTheDatabaseFolderIsRefused) {
    namespace fs = std::filesystem;
    const fs::path outside = dir->path() / "outside.db";
    {
        // The outside file is made with plain SQLite calls, past the wrapper under test, and
        // closed before its bytes are read so that its content is on disk.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(outside.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE secrets(v); INSERT INTO secrets VALUES('kept')", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    const std::string before = ReadBytes(outside);
    lua->SetGlobal("outside", outside.string());
    lua->SetGlobal("dbDir", DbDir().string());
    ASSERT_TRUE(Tarvik::Database::SqliteDataBase::CreateDBFile("main.db"));
    // The link's own path lies inside the folder while its target does not, so a check of the path
    // text alone would let it through.
    fs::create_symlink(outside, DbDir() / "link.db");
    // The refused statements all use the alias o, and the later insert into o.secrets tests
    // whether one of them took effect after all. The computed name is an SQL expression, so the
    // full path is not there as one literal to compare. The write to other and the DETACH come
    // after the loop because they need the attach named "inside" to have worked.
    lua->DoString(R"lua(
        assert(D.SqliteDataBase.CreateDBFile("other.db"))
        db = D.SqliteDataBase("main.db")
        assert(db:Open())
        function Try(sql)
            local ok, err = pcall(db.Query, db, sql, nil)
            return ok and "ok" or tostring(err)
        end
        results = {}
        for _, c in ipairs({
            {"outside", "ATTACH '" .. outside .. "' AS o"},
            {"up and out", "ATTACH '" .. dbDir .. "/../../outside.db' AS o"},
            {"relative to the working folder", "ATTACH 'outside.db' AS o"},
            {"computed name", "ATTACH '" .. dbDir .. "/../../' || 'outside.db' AS o"},
            {"link out of the folder", "ATTACH '" .. dbDir .. "/link.db' AS o"},
            {"the folder itself", "ATTACH '" .. dbDir .. "' AS o"},
            {"inside", "ATTACH '" .. dbDir .. "/other.db' AS other"},
            {"in memory", "ATTACH ':memory:' AS mem"},
        }) do
            results[c[1]] = Try(c[2])
        end
        results["write through o"] = Try("INSERT INTO o.secrets VALUES('changed')")
        results["write inside"] = Try("CREATE TABLE other.t(v)")
        results["detach"] = Try("DETACH other")
    )lua", "attach");
    auto result = [&](const std::string& name) { return lua->Eval<std::string>("return results['" + name + "']", "r"); };
    for (const char* refused : {"outside", "up and out", "relative to the working folder", "computed name",
                                "link out of the folder", "the folder itself"})
        EXPECT_EQ(result(refused), "not authorized") << refused;
    // The message says that no such table exists under o, so nothing was attached by that name.
    EXPECT_EQ(result("write through o"), "no such table: o.secrets");
    for (const char* allowed : {"inside", "in memory", "write inside", "detach"}) EXPECT_EQ(result(allowed), "ok") << allowed;
    // The same bytes as before show that the file was neither written to nor touched in its
    // header.
    EXPECT_EQ(ReadBytes(outside), before);
}

// The browser class keeps the same calls but answers with empty results: Open reports true,
// queries have no rows and both execute calls return 0. Its CoQuery result is finished from the
// start, so a script that yields on it has nothing to wait for. The query after Close shows that
// these answers do not depend on an open database.
TEST_F(DataBaseLua, BrowserVariantAnswersNeutrally) {
    lua->DoString(R"lua(
        local web = D.WebGLDataBase()
        opened = web:Open()
        web:Close()
        rowCount = web:Query("SELECT 1", nil):GetRows().Count
        executed = web:Execute("X", nil) + web:ExecuteMany("X", D.ListQueryParam())
        local op = web:CoQuery("SELECT 1", nil)
        finished = not op.keepWaiting and op.table:GetRows().Count == 0
    )lua", "web");
    EXPECT_TRUE(lua->GetGlobal<bool>("opened"));
    EXPECT_EQ(lua->GetGlobal<int>("rowCount"), 0);
    EXPECT_EQ(lua->GetGlobal<int>("executed"), 0);
    EXPECT_TRUE(lua->GetGlobal<bool>("finished"));
}

}  // namespace
