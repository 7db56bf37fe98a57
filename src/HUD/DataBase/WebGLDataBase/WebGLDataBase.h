#pragma once
// The browser build has no files: every statement does nothing, so the same scripts run there.
#include "HUD/DataBase/Sqlite/DataBase.h"

namespace Tarvik::Database {

class WebGLDataBase : public DataBase {
public:
    bool Open() override { return true; }
    void Close() override {}
    std::shared_ptr<IDataTable> Query(const std::string& sql, const QueryParam* param) override;
    std::int32_t Execute(const std::string&, const QueryParam*) override { return 0; }
    std::int32_t ExecuteMany(const std::string&, const ListQueryParam*) override { return 0; }
};

}  // namespace Tarvik::Database
