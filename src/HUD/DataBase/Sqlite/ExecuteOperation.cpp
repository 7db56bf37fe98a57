/*
 * Runs one statement in a detached coroutine started by the constructor, then publishes the number
 * of changed rows.
 */
#include "HUD/DataBase/Sqlite/ExecuteOperation.h"

#include "platform/core/Debug.h"

namespace Tarvik::Database {

namespace {

Engine::Task<void> RunExecute(ExecuteOperation* op, std::shared_ptr<bool> alive, std::string sql,
                              std::shared_ptr<const QueryParam> p, std::shared_ptr<DataBase> db) {
    // Stays 0 when the run throws, so a failure still finishes the operation.
    std::int32_t result = 0;
    try {
        result = co_await db->RunAsync<std::int32_t>([&sql, &p](DataBase& d) { return d.Execute(sql, p.get()); });
    } catch (...) {
        Engine::Debug::LogException(std::current_exception());
    }
    if (!*alive) co_return;
    // The count is stored before the finished flag, so whoever sees the flag finds the count in
    // place.
    op->rows = result;
    op->mFinished = true;
}

}  // namespace

ExecuteOperation::ExecuteOperation(std::string sql, std::shared_ptr<const QueryParam> p, std::shared_ptr<DataBase> db) {
    mFinished = false;
    RunExecute(this, mAlive, std::move(sql), std::move(p), std::move(db)).Forget();
}

}  // namespace Tarvik::Database
