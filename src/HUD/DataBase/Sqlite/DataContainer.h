#pragma once
#include <concepts>

#include "HUD/DataBase/Sqlite/EContainerDataType.h"
#include "HUD/DataBase/Sqlite/IDataContainer.h"

namespace Tarvik::Database {

class DataContainer : public IDataContainer {
public:
    DataContainer() = default;
    template <std::integral I>
    explicit DataContainer(I val) : mType(EContainerDataType::Long), mValue(static_cast<std::int64_t>(val)) {}
    template <std::floating_point F>
    explicit DataContainer(F val) : mType(EContainerDataType::Double), mValue(static_cast<double>(val)) {}
    explicit DataContainer(std::optional<std::string> val);
    explicit DataContainer(const char* val) : DataContainer(std::optional<std::string>(std::string(val))) {}
    explicit DataContainer(std::optional<Bytes> val);
    // Any kind with its value as stored (cells read from a result).
    DataContainer(EContainerDataType type, DataValue value, std::string name);

    void SetName(std::string name) override { mFieldName = std::move(name); }
    const DataValue& GetOriginValue() const override { return mValue; }
    std::int64_t GetLong() const override;
    std::optional<std::string> GetString() const override;
    double GetDouble() const override;
    const std::string& GetName() const override { return mFieldName; }
    std::optional<Bytes> GetBytes() const override;
    EContainerDataType GetDataType() const { return mType; }

    EContainerDataType mType = EContainerDataType::None;
    DataValue mValue;
    std::string mFieldName;
};

}  // namespace Tarvik::Database
