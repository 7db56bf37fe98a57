/*
 * Each Co method wraps a statement and its parameters in a new operation and hands it this
 * database as a shared pointer. The operation headers are included here because make_shared needs
 * complete types, which the class header only forward-declares.
 */
#include "HUD/DataBase/Sqlite/DataBase.h"

#include "HUD/DataBase/Sqlite/ExecuteManyOperation.h"
#include "HUD/DataBase/Sqlite/ExecuteOperation.h"
#include "HUD/DataBase/Sqlite/QueryOperation.h"

namespace Tarvik::Database {

// Throws std::bad_weak_ptr when no shared_ptr owns this database.
std::shared_ptr<QueryOperation> DataBase::CoQuery(std::string sql, std::shared_ptr<const QueryParam> p) {
    return std::make_shared<QueryOperation>(std::move(sql), std::move(p), shared_from_this());
}

std::shared_ptr<ExecuteOperation> DataBase::CoExecute(std::string sql, std::shared_ptr<const QueryParam> p) {
    return std::make_shared<ExecuteOperation>(std::move(sql), std::move(p), shared_from_this());
}

std::shared_ptr<ExecuteManyOperation> DataBase::CoExecuteMany(std::string sql,
                                                              std::shared_ptr<const ListQueryParam> list) {
    return std::make_shared<ExecuteManyOperation>(std::move(sql), std::move(list), shared_from_this());
}

}  // namespace Tarvik::Database
