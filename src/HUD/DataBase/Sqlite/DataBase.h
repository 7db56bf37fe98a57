#pragma once
// The database of scripts: direct statements, and waitable forms serialised per database object.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "HUD/DataBase/Sqlite/IDataTable.h"
#include "HUD/DataBase/Sqlite/ListQueryParam.h"
#include "HUD/DataBase/Sqlite/QueryParam.h"
#include "platform/async/AsyncSemaphore.h"
#include "platform/async/Task.h"

namespace Tarvik::Database {

class QueryOperation;
class ExecuteOperation;
class ExecuteManyOperation;

// The waitable forms keep the database alive until they finish, so they need it shared-owned.
class DataBase : public std::enable_shared_from_this<DataBase> {
public:
    DataBase() = default;
    virtual ~DataBase() = default;
    DataBase(const DataBase&) = delete;
    DataBase& operator=(const DataBase&) = delete;

    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual std::shared_ptr<IDataTable> Query(const std::string& sql, const QueryParam* param) = 0;
    virtual std::int32_t Execute(const std::string& sql, const QueryParam* param) = 0;
    virtual std::int32_t ExecuteMany(const std::string& sql, const ListQueryParam* listParam) = 0;

    std::shared_ptr<QueryOperation> CoQuery(std::string sql, std::shared_ptr<const QueryParam> p);
    std::shared_ptr<ExecuteOperation> CoExecute(std::string sql, std::shared_ptr<const QueryParam> p);
    std::shared_ptr<ExecuteManyOperation> CoExecuteMany(std::string sql, std::shared_ptr<const ListQueryParam> list);

    // Waits for the slot, runs fun on the main thread, releases the slot whatever fun does.
    template <class T>
    Engine::Task<T> RunAsync(std::function<T(DataBase&)> fun);

    // One slot: the waitable statements of this object run one at a time, in arrival order.
    Engine::AsyncSemaphore sm{1};
};

template <class T>
Engine::Task<T> DataBase::RunAsync(std::function<T(DataBase&)> fun) {
    std::shared_ptr<DataBase> self = shared_from_this();
    co_await self->sm.WaitAsync();
    co_await Engine::SwitchToMainThread();
    struct SlotRelease {
        Engine::AsyncSemaphore& sem;
        ~SlotRelease() { sem.Release(); }
    } release{self->sm};
    co_return fun(*self);
}

}  // namespace Tarvik::Database
