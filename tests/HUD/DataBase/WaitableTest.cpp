/*
 * Checks how database operations that can be awaited start, queue, finish and fail. CoExecute,
 * CoExecuteMany and CoQuery return an object whose keepWaiting() turns false once the statement
 * has run, after which rows or table holds the outcome. A SqliteDataBase guards these operations
 * with one slot, the semaphore sm; tests take it with TryWait() to force queueing and hand it back
 * with Release() to let the queue run. A coroutine test awaits an operation across frames, and the
 * last test makes the same calls on WebGLDataBase, which answers with finished, empty results.
 */
#include <gtest/gtest.h>

#include "DbFixture.h"
#include "HUD/DataBase/Sqlite/ExecuteManyOperation.h"
#include "HUD/DataBase/Sqlite/ExecuteOperation.h"
#include "HUD/DataBase/Sqlite/QueryOperation.h"
#include "HUD/DataBase/WebGLDataBase/WebGLDataBase.h"
#include "platform/core/Component.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

using namespace Tarvik::Database;
using DbTest::DbFixture;
using Engine::LogCapture;
using Engine::LogType;

namespace {

class Host : public Engine::MonoBehaviour {};

class Waitables : public DbFixture {
protected:
    // The base fixture is set up before OpenNew() is used, and table t exists before a test body
    // starts.
    void SetUp() override {
        DbFixture::SetUp();
        db = OpenNew("w.db");
        db->Execute("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)", nullptr);
    }
    void TearDown() override {
        // Drops this reference before the base teardown. A test that has already reset db does no
        // harm here, since resetting an empty shared_ptr does nothing.
        db.reset();
        DbFixture::TearDown();
    }
    // Binds both placeholders from one number, so a row can be recognised by either column: Row(3)
    // gives id 3 and text "v3".
    static std::shared_ptr<QueryParam> Row(std::int64_t id) {
        auto p = std::make_shared<QueryParam>();
        p->AddLong(":id", id);
        p->AddString(":v", "v" + std::to_string(id));
        return p;
    }
    std::shared_ptr<SqliteDataBase> db;
};

TEST_F(Waitables, FinishAtOnceWhenTheSlotIsFree) {
    auto exec = db->CoExecute("INSERT INTO t VALUES(:id, :v)", Row(1));
    // No frame has run since the call, so a free slot means the statement is executed inside
    // CoExecute itself.
    EXPECT_FALSE(exec->keepWaiting());
    EXPECT_EQ(exec->rows, 1);

    auto list = std::make_shared<ListQueryParam>();
    list->AddParam(Row(2));
    list->AddParam(Row(3));
    auto many = db->CoExecuteMany("INSERT INTO t VALUES(:id, :v)", list);
    EXPECT_FALSE(many->keepWaiting());
    EXPECT_EQ(many->rows, 2);

    auto query = db->CoQuery("SELECT v FROM t ORDER BY id", nullptr);
    EXPECT_FALSE(query->keepWaiting());
    ASSERT_EQ(query->table->GetRows().size(), 3u);
    // Ids 1, 2 and 3 sort to indexes 0, 1 and 2, so index 2 is the second entry of the list passed
    // to CoExecuteMany.
    EXPECT_EQ(query->table->GetRows()[2]->GetAt(0)->GetString(), "v3");
    EXPECT_EQ(db->sm.CurrentCount(), 1);
}

TEST_F(Waitables, QueuedBehindAHeldSlotTheyRunInArrivalOrder) {
    // Takes the one slot by hand. This is an ASSERT because with the slot still free the
    // statements below would run at once and nothing would be queued.
    ASSERT_TRUE(db->sm.TryWait());
    auto a = db->CoExecute("INSERT INTO t VALUES(:id, :v)", Row(1));
    auto q1 = db->CoQuery("SELECT count(*) FROM t", nullptr);
    auto b = db->CoExecute("INSERT INTO t VALUES(:id, :v)", Row(2));
    auto q2 = db->CoQuery("SELECT count(*) FROM t", nullptr);
    // Passing frames must not move the queue on; the slot alone decides.
    RunFrames(3);
    // The casts bring execute and query operations to their common base so that one list can hold
    // them.
    for (const DBAsyncOperation* op : {static_cast<DBAsyncOperation*>(a.get()), static_cast<DBAsyncOperation*>(q1.get()),
                                       static_cast<DBAsyncOperation*>(b.get()), static_cast<DBAsyncOperation*>(q2.get())})
        EXPECT_TRUE(op->keepWaiting());
    // The direct statements do not take the slot.
    EXPECT_EQ(db->Query("SELECT count(*) FROM t", nullptr)->GetRows()[0]->GetAt(0)->GetLong(), 0);

    // A single Release() has to finish all four, with no frame in between: as one operation ends,
    // the slot goes on to the next in line.
    db->sm.Release();
    EXPECT_FALSE(a->keepWaiting());
    EXPECT_FALSE(q2->keepWaiting());
    EXPECT_EQ(a->rows, 1);
    EXPECT_EQ(b->rows, 1);
    EXPECT_EQ(q1->table->GetRows()[0]->GetAt(0)->GetLong(), 1);  // after a, before b
    EXPECT_EQ(q2->table->GetRows()[0]->GetAt(0)->GetLong(), 2);
    // The count is back at 1, so the chain of handovers neither lost the slot nor released it
    // twice.
    EXPECT_EQ(db->sm.CurrentCount(), 1);
}

TEST_F(Waitables, FailuresStillFinish) {
    LogCapture log;
    auto bad = db->CoQuery("SELECT * FROM nowhere", nullptr);
    EXPECT_FALSE(bad->keepWaiting());
    // A failed query still has a table, just without rows, so code that awaits it can read the
    // result without a null check. The error goes to the log instead of being thrown.
    ASSERT_NE(bad->table, nullptr);
    EXPECT_TRUE(bad->table->GetRows().empty());
    EXPECT_TRUE(log.Contains("no such table: nowhere")) << log.Dump();
    EXPECT_EQ(db->sm.CurrentCount(), 1);  // the slot came back

    // A null parameter list counts as no work: the operation is finished and reports 0 rows.
    auto none = db->CoExecuteMany("INSERT INTO t VALUES(:id, :v)", nullptr);
    EXPECT_FALSE(none->keepWaiting());
    EXPECT_EQ(none->rows, 0);

    // On a closed database the calls still return finished operations with empty results, so a
    // waiting routine would not hang.
    db->Close();
    auto closed = db->CoQuery("SELECT 1", nullptr);
    EXPECT_FALSE(closed->keepWaiting());
    EXPECT_TRUE(closed->table->GetRows().empty());
    auto closedExec = db->CoExecute("INSERT INTO t VALUES(:id, :v)", Row(1));
    EXPECT_EQ(closedExec->rows, 0);
}

TEST_F(Waitables, DatabasesDoNotWaitForEachOther) {
    // The second database has a semaphore of its own, so holding the slot of db blocks held but
    // not unheld.
    auto other = OpenNew("other.db");
    ASSERT_TRUE(db->sm.TryWait());
    auto held = db->CoQuery("SELECT 1", nullptr);
    auto unheld = other->CoQuery("SELECT 2", nullptr);
    EXPECT_TRUE(held->keepWaiting());
    EXPECT_FALSE(unheld->keepWaiting());
    db->sm.Release();
    EXPECT_FALSE(held->keepWaiting());
}

TEST_F(Waitables, AnOperationDroppedWhileQueuedIsSafe) {
    ASSERT_TRUE(db->sm.TryWait());
    auto dropped = db->CoExecute("INSERT INTO t VALUES(:id, :v)", Row(5));
    // A weak pointer adds no ownership. If lock() succeeds after both resets below, the queued
    // statement must be holding the database.
    std::weak_ptr<SqliteDataBase> weakDb = db;
    dropped.reset();
    db.reset();  // the queued statement keeps its database
    auto alive = weakDb.lock();
    ASSERT_NE(alive, nullptr);
    alive->sm.Release();
    // Row 5 exists although the caller's operation object was gone before the statement got its
    // turn.
    EXPECT_EQ(alive->Query("SELECT id FROM t", nullptr)->GetRows()[0]->GetAt(0)->GetLong(), 5);
}

// The database is taken by value, so the suspended coroutine owns a reference to it. The vector is
// taken by reference and must outlive the coroutine.
Engine::Routine WaitAndRecord(std::shared_ptr<SqliteDataBase> d, std::vector<std::string>& out) {
    auto op = d->CoQuery("SELECT v FROM t ORDER BY id", nullptr);
    co_await op;
    for (const auto& row : op->table->GetRows()) out.push_back(row->GetAt(0)->GetString().value_or(""));
}

TEST_F(Waitables, ARoutineResumesWhenTheQueryHasRun) {
    db->Execute("INSERT INTO t VALUES(1, 'a'); INSERT INTO t VALUES(2, 'b')", nullptr);
    ASSERT_TRUE(db->sm.TryWait());
    std::vector<std::string> seen;
    // A coroutine is started on a component, and Host is a bare one that exists for this purpose.
    auto* host = Engine::GameObject::Create("host")->AddComponent<Host>();
    host->StartCoroutine(WaitAndRecord(db, seen));
    RunFrames(2);
    EXPECT_TRUE(seen.empty());
    db->sm.Release();
    // Release() lets the query run, and the frame after it gives the routine the chance to resume
    // and copy the rows.
    RunFrames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST_F(Waitables, BrowserVariantDoesNothing) {
    auto web = std::make_shared<WebGLDataBase>();
    EXPECT_TRUE(web->Open());
    web->Close();
    auto t = web->Query("SELECT 1", nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->GetRows().empty());
    // The text is not a complete statement, yet the result is a plain 0 with no exception.
    EXPECT_EQ(web->Execute("INSERT", nullptr), 0);
    ListQueryParam list;
    list.AddParam(std::make_shared<QueryParam>());
    EXPECT_EQ(web->ExecuteMany("INSERT", &list), 0);

    auto q = web->CoQuery("SELECT 1", nullptr);
    auto e = web->CoExecute("X", nullptr);
    // The awaitable form takes shared ownership of the list while ExecuteMany takes a plain
    // pointer, hence the copy.
    auto m = web->CoExecuteMany("X", std::make_shared<ListQueryParam>(list));
    EXPECT_FALSE(q->keepWaiting());
    EXPECT_FALSE(e->keepWaiting());
    EXPECT_FALSE(m->keepWaiting());
    EXPECT_TRUE(q->table->GetRows().empty());
    EXPECT_EQ(e->rows, 0);
    EXPECT_EQ(m->rows, 0);
}

}  // namespace
