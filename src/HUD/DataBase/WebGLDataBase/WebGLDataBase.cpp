/*
 * Answers every query with a new empty table, so callers get a result, not null.
 */
#include "HUD/DataBase/WebGLDataBase/WebGLDataBase.h"

#include "HUD/DataBase/WebGLDataBase/WebGLDataTable.h"

namespace Tarvik::Database {

std::shared_ptr<IDataTable> WebGLDataBase::Query(const std::string&, const QueryParam*) {
    return std::make_shared<WebGLDataTable>();
}

}  // namespace Tarvik::Database
