/*
 * Holds one batch run and its outcome for a caller that waits on the operation.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "HUD/DataBase/Sqlite/DBAsyncOperation.h"
#include "HUD/DataBase/Sqlite/DataBase.h"

namespace Tarvik::Database {

class ExecuteManyOperation : public DBAsyncOperation {
public:
    ExecuteManyOperation(std::string sql, std::shared_ptr<const ListQueryParam> list, std::shared_ptr<DataBase> db);

    // Written before mFinished is set; 0 also when the batch threw.
    std::int32_t rows = 0;
};

}  // namespace Tarvik::Database
