#pragma once
#include <memory>

#include "HUD/DataBase/Sqlite/ChunkStore.h"
#include "HUD/DataBase/Sqlite/DataContainer.h"
#include "HUD/DataBase/Sqlite/ITableRow.h"

namespace Tarvik::Database {

class DataTable;
using CellStore = ChunkStore<DataContainer>;

// What the rows of one query result share: the store that holds them and their table.
struct RowOwner {
    std::weak_ptr<void> store;
    std::weak_ptr<DataTable> table;
};

class TableRow : public ITableRow {
public:
    static constexpr int sStep = 6;

    TableRow() = default;
    // A row read from a result: its count cells from first on live in the result's store, which also
    // holds the row and owner.
    TableRow(const RowOwner* owner, DataContainer* first, int count)
        : mOwner(owner), mCells(first), mCount(count) {}
    TableRow(TableRow&&) = default;
    TableRow& operator=(TableRow&&) = default;

    // Null with an error log when index is outside the row.
    std::shared_ptr<IDataContainer> GetAt(int index) const override;
    std::shared_ptr<IDataContainer> GetData(int index) const { return GetAt(index); }
    // Null, silently, when the key index is outside the row.
    std::shared_ptr<IDataContainer> GetKey() const override;
    std::shared_ptr<IDataContainer> GetDataKey() const { return GetKey(); }
    void SetKeyIndex(int index);
    int RecordCount() const { return mCount; }
    // Appends a copy of the cell; null is ignored.
    void AddRecord(const std::shared_ptr<IDataContainer>& cell);
    void AddRecord(DataContainer cell);
    void SetTable(const std::shared_ptr<DataTable>& table) { mTable = table; }
    // The table that holds the row, or null.
    std::shared_ptr<DataTable> GetTable() const;

    int mKeyIndex = 0;
    // Weak: the table owns its rows. Rows read from a result find it through their owner.
    std::weak_ptr<DataTable> mTable;

private:
    std::shared_ptr<IDataContainer> Cell(int index) const;

    std::shared_ptr<CellStore> mStore;             // the row's own cells, once it has been changed
    const RowOwner* mOwner = nullptr;              // a result row: its result's store
    DataContainer* mCells = nullptr;              // the row's first cell
    int mCount = 0;
};

}  // namespace Tarvik::Database
