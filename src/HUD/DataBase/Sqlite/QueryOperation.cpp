/*
 * Runs one query in a detached coroutine that owns its SQL text and shares the parameters and the
 * database, so the caller need not keep them.
 */
#include "HUD/DataBase/Sqlite/QueryOperation.h"

#include "HUD/DataBase/Sqlite/DataTable.h"
#include "platform/core/Debug.h"

namespace Tarvik::Database {

namespace {

Engine::Task<void> RunQuery(QueryOperation* op, std::shared_ptr<bool> alive, std::string sql,
                            std::shared_ptr<const QueryParam> p, std::shared_ptr<DataBase> db) {
    std::shared_ptr<IDataTable> result;
    try {
        result = co_await db->RunAsync<std::shared_ptr<IDataTable>>(
            [&sql, &p](DataBase& d) { return d.Query(sql, p.get()); });
    } catch (...) {
        // The waiting routine still ends; the failure goes to the log.
        Engine::Debug::LogException(std::current_exception());
    }
    if (!*alive) co_return;
    // A failed or null result becomes an empty table, so readers can loop over the rows without a
    // null check.
    op->table = result ? std::move(result) : std::make_shared<DataTable>();
    op->mFinished = true;
}

}  // namespace

QueryOperation::QueryOperation(std::string sql, std::shared_ptr<const QueryParam> p, std::shared_ptr<DataBase> db) {
    // Must precede the start: the coroutine can finish inside the next call, and a later reset
    // would hide that.
    mFinished = false;
    RunQuery(this, mAlive, std::move(sql), std::move(p), std::move(db)).Forget();
}

}  // namespace Tarvik::Database
