/*
 * Starts a batch from the constructor as a detached coroutine, which awaits the database and then
 * hands the row total to the operation.
 */
#include "HUD/DataBase/Sqlite/ExecuteManyOperation.h"

#include "platform/core/Debug.h"

namespace Tarvik::Database {

namespace {

Engine::Task<void> RunExecuteMany(ExecuteManyOperation* op, std::shared_ptr<bool> alive, std::string sql,
                                  std::shared_ptr<const ListQueryParam> list, std::shared_ptr<DataBase> db) {
    std::int32_t result = 0;
    try {
        // The lambda may refer to sql and list because both live in the coroutine frame until the
        // run ends.
        result = co_await db->RunAsync<std::int32_t>(
            [&sql, &list](DataBase& d) { return d.ExecuteMany(sql, list.get()); });
    } catch (...) {
        Engine::Debug::LogException(std::current_exception());
    }
    // The operation may be gone after the wait, so the shared flag is read before op is touched.
    if (!*alive) co_return;
    op->rows = result;
    op->mFinished = true;
}

}  // namespace

ExecuteManyOperation::ExecuteManyOperation(std::string sql, std::shared_ptr<const ListQueryParam> list,
                                           std::shared_ptr<DataBase> db) {
    mFinished = false;
    RunExecuteMany(this, mAlive, std::move(sql), std::move(list), std::move(db)).Forget();
}

}  // namespace Tarvik::Database
