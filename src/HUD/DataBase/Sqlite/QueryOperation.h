#pragma once
#include <memory>
#include <string>

#include "HUD/DataBase/Sqlite/DBAsyncOperation.h"
#include "HUD/DataBase/Sqlite/DataBase.h"

namespace Tarvik::Database {

class QueryOperation : public DBAsyncOperation {
public:
    // Starts the query at once; finished on return when the database's slot is free.
    QueryOperation(std::string sql, std::shared_ptr<const QueryParam> p, std::shared_ptr<DataBase> db);

    // Never null once finished: an empty table when the query failed.
    std::shared_ptr<IDataTable> table;
};

}  // namespace Tarvik::Database
