#pragma once
#include <memory>

#include "HUD/DataBase/Sqlite/IDataTable.h"
#include "HUD/DataBase/Sqlite/TableRow.h"

namespace Tarvik::Database {

class DataTable : public IDataTable, public std::enable_shared_from_this<DataTable> {
public:
    const RowList& GetRows() const override { return mRows; }
    // Points the row back at this table (when the table is shared-owned), then appends it.
    void AddRow(std::shared_ptr<TableRow> row);

    RowList mRows;
};

}  // namespace Tarvik::Database
