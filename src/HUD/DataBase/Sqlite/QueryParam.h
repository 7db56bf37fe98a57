#pragma once
// Named, typed parameters of one statement.
#include <optional>
#include <string>
#include <vector>

#include "HUD/DataBase/Sqlite/DataContainer.h"

namespace Tarvik::Database {

class QueryParam {
public:
    static constexpr size_t sInitialCapacity = 4;

    // A blank name adds nothing. Names go to SQLite as written (":id", "@id", "$id").
    void AddLong(const std::string& name, std::int64_t val);
    void AddString(const std::string& name, std::optional<std::string> val);
    void AddDouble(const std::string& name, double val);
    void AddBytes(const std::string& name, std::optional<Bytes> val);
    const std::vector<DataContainer>& GetParams() const { return mParams; }
    static bool IsValidName(const std::string& name);

    std::vector<DataContainer> mParams;

private:
    void Add(const std::string& name, DataContainer value);
};

}  // namespace Tarvik::Database
