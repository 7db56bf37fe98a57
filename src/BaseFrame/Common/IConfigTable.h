#pragma once
// A parsed tab-separated table: rows by id, in insertion order.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BaseFrame/Common/IConfigRow.h"

namespace Tarvik {

class IConfigTable {
public:
    using RowIterator = std::function<void(IConfigRow& row)>;
    virtual ~IConfigTable() = default;
    // The row stored under `id`, or the shared empty row.
    virtual std::shared_ptr<IConfigRow> Find(const std::optional<std::string>& id) const = 0;
    virtual void ForEachRow(const RowIterator& iterator) const = 0;
    virtual void AddRow(std::shared_ptr<IConfigRow> row) = 0;
    virtual void RemoveRow(const std::optional<std::string>& id) = 0;
    virtual std::shared_ptr<IConfigRow> CreateRow() const = 0;
    virtual std::string ToString() const = 0;
};

}  // namespace Tarvik
