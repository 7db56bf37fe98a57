#pragma once
// One typed value: a result cell or a named statement parameter.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Tarvik::Database {

using Bytes = std::vector<std::uint8_t>;
// monostate: no value (kind None, or a null text / byte array).
using DataValue = std::variant<std::monostate, std::int64_t, double, std::string, Bytes>;

class IDataContainer {
public:
    virtual ~IDataContainer() = default;
    virtual void SetName(std::string name) = 0;
    virtual const DataValue& GetOriginValue() const = 0;
    // Typed getters give the value only when it is of that kind, else 0 or null.
    virtual std::int64_t GetLong() const = 0;
    virtual std::optional<std::string> GetString() const = 0;
    virtual double GetDouble() const = 0;
    virtual const std::string& GetName() const = 0;
    virtual std::optional<Bytes> GetBytes() const = 0;
};

}  // namespace Tarvik::Database
