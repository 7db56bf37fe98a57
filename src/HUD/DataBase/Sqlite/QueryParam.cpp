/*
 * Turns typed values into named cells, all through Add, and keeps them in call order. A repeated
 * name is kept too; SqliteCommand binds in this order, so the last value wins.
 */
#include "HUD/DataBase/Sqlite/QueryParam.h"

namespace Tarvik::Database {

bool QueryParam::IsValidName(const std::string& name) {
    // " \t" is blank and fails; " :id" passes and keeps its leading space.
    return name.find_first_not_of(" \t\n\v\f\r") != std::string::npos;
}

void QueryParam::Add(const std::string& name, DataContainer value) {
    if (!IsValidName(name)) return;
    // Statements rarely take more than a few parameters: one allocation for them.
    if (mParams.empty()) mParams.reserve(sInitialCapacity);
    // SqliteCommand looks up the statement's parameter by this name.
    value.mFieldName = name;
    mParams.push_back(std::move(value));
}

void QueryParam::AddLong(const std::string& name, std::int64_t val) { Add(name, DataContainer(val)); }
void QueryParam::AddString(const std::string& name, std::optional<std::string> val) {
    Add(name, DataContainer(std::move(val)));
}
void QueryParam::AddDouble(const std::string& name, double val) { Add(name, DataContainer(val)); }
void QueryParam::AddBytes(const std::string& name, std::optional<Bytes> val) {
    Add(name, DataContainer(std::move(val)));
}

}  // namespace Tarvik::Database
