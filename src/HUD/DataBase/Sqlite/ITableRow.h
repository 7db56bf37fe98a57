#pragma once
// One result row of typed cells.
#include <memory>

#include "HUD/DataBase/Sqlite/IDataContainer.h"

namespace Tarvik::Database {

class ITableRow {
public:
    virtual ~ITableRow() = default;
    virtual std::shared_ptr<IDataContainer> GetAt(int index) const = 0;
    virtual std::shared_ptr<IDataContainer> GetKey() const = 0;
};

}  // namespace Tarvik::Database
