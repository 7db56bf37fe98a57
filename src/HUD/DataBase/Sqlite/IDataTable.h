#pragma once
// A query result: rows in the order the statement delivered them.
#include <memory>
#include <vector>

#include "HUD/DataBase/Sqlite/ITableRow.h"

namespace Tarvik::Database {

using RowList = std::vector<std::shared_ptr<ITableRow>>;

class IDataTable {
public:
    virtual ~IDataTable() = default;
    virtual const RowList& GetRows() const = 0;
};

}  // namespace Tarvik::Database
