#pragma once
// The browser build's query result: always empty.
#include "HUD/DataBase/Sqlite/IDataTable.h"

namespace Tarvik::Database {

class WebGLDataTable : public IDataTable {
public:
    const RowList& GetRows() const override { return mEmpty; }

private:
    RowList mEmpty;
};

}  // namespace Tarvik::Database
