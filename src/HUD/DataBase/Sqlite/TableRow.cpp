/*
 * Hands out a row's cells as shared pointers that keep their whole store alive, and lets a row
 * grow without touching the result it was read from. A result row starts on cells inside the
 * result's store. The first append copies them into a store of the row's own, and Cell then takes
 * its ownership from there. Cell does no range check, so GetAt and GetKey check the index first.
 */
#include "HUD/DataBase/Sqlite/TableRow.h"

#include "platform/core/Debug.h"

namespace Tarvik::Database {

std::shared_ptr<IDataContainer> TableRow::Cell(int index) const {
    // Shares ownership of the store: the cell lives as long as anyone holds it.
    std::shared_ptr<void> owner = mStore ? std::shared_ptr<void>(mStore) : mOwner->store.lock();
    return std::shared_ptr<IDataContainer>(std::move(owner), mCells + index);
}

std::shared_ptr<IDataContainer> TableRow::GetAt(int index) const {
    if (index < 0 || index >= mCount) {
        Engine::Debug::LogError("record index out of range");
        return nullptr;
    }
    return Cell(index);
}

std::shared_ptr<IDataContainer> TableRow::GetKey() const {
    if (mKeyIndex < 0 || mKeyIndex >= mCount) return nullptr;
    return Cell(mKeyIndex);
}

std::shared_ptr<DataTable> TableRow::GetTable() const {
    if (auto t = mTable.lock()) return t;
    return mOwner ? mOwner->table.lock() : nullptr;
}

// A negative index is ignored, but one past the end is stored: GetKey returns null until the row
// has grown that far.
void TableRow::SetKeyIndex(int index) {
    if (index < 0) return;
    mKeyIndex = index;
}

void TableRow::AddRecord(const std::shared_ptr<IDataContainer>& cell) {
    if (!cell) return;
    if (const auto* dc = dynamic_cast<const DataContainer*>(cell.get())) {
        AddRecord(*dc);
        return;
    }
    // Indexed by the position of the held alternative in DataValue, so both orders must match: a
    // value at index 1 becomes a Long cell.
    static constexpr EContainerDataType kinds[] = {EContainerDataType::None, EContainerDataType::Long,
                                                   EContainerDataType::Double, EContainerDataType::String,
                                                   EContainerDataType::Btyes};
    const DataValue& v = cell->GetOriginValue();
    AddRecord(DataContainer(kinds[v.index()], v, cell->GetName()));
}

void TableRow::AddRecord(DataContainer cell) {
    // The cells stay contiguous: in a store of this row's own, copied on when a chunk fills up.
    // Cells handed out before keep their old store alive.
    const size_t wanted = static_cast<size_t>(mCount) + 1;
    if (!mStore) {
        auto own = std::make_shared<CellStore>();
        // A row of 3 cells needs 4 and reserves 6; a row of 8 reserves 9.
        own->Prepare(std::max<size_t>(wanted, sStep));
        DataContainer* first = nullptr;
        for (int i = 0; i < mCount; ++i) {
            DataContainer& c = own->Emplace(mCells[i]);
            if (!first) first = &c;
        }
        // Must come before mOwner is dropped, since a result row may know its table only through
        // the owner.
        if (mOwner && mTable.expired()) mTable = mOwner->table;
        mStore = std::move(own);
        mOwner = nullptr;
        mCells = first;
    } else if (!mStore->HasRoom(1)) {
        DataContainer* first = nullptr;
        mStore->Prepare(wanted);
        for (int i = 0; i < mCount; ++i) {
            DataContainer& c = mStore->Emplace(mCells[i]);
            if (!first) first = &c;
        }
        mCells = first;
    }
    DataContainer& added = mStore->Emplace(std::move(cell));
    // A row that was empty had nothing to copy, so its first cell is the one just added.
    if (!mCells) mCells = &added;
    ++mCount;
}

}  // namespace Tarvik::Database
