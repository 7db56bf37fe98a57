/*
 * Drops null rows and gives each other row a weak link back before storing it.
 */
#include "HUD/DataBase/Sqlite/DataTable.h"

namespace Tarvik::Database {

void DataTable::AddRow(std::shared_ptr<TableRow> row) {
    if (!row) return;
    row->mTable = weak_from_this();
    mRows.push_back(std::move(row));
}

}  // namespace Tarvik::Database
