#pragma once
// One row of a tab-separated table: (field name, value) columns in header order.
#include <functional>
#include <optional>
#include <string>

namespace Tarvik {

class IConfigRow {
public:
    using ColumnIterator = std::function<void(const std::string& field, const std::optional<std::string>& value)>;
    virtual ~IConfigRow() = default;
    // The row id (null for a row without id and without columns).
    virtual std::optional<std::string> GetId() = 0;
    // The value of the first column named `column`; empty when there is none (a null value reads as empty).
    virtual std::string GetColumnValue(const std::string& column) const = 0;
    virtual void SetColumnValue(const std::string& column, std::optional<std::string> value) = 0;
    virtual void ForEachColumn(const ColumnIterator& iterator) const = 0;
    virtual std::string ToString() const = 0;
};

}  // namespace Tarvik
