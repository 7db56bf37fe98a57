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
    // Copies and moves take the name itself (a shared column name lives only as long as its result).
    DataContainer(const DataContainer& o) : mType(o.mType), mValue(o.mValue), mFieldName(o.GetName()) {}
    DataContainer& operator=(const DataContainer& o) {
        if (this != &o) {
            mType = o.mType;
            mValue = o.mValue;
            mFieldName = o.GetName();
            mColumnName = nullptr;
        }
        return *this;
    }
    DataContainer(DataContainer&& o) noexcept
        : mType(o.mType), mValue(std::move(o.mValue)),
          mFieldName(o.mColumnName ? *o.mColumnName : std::move(o.mFieldName)) {}
    DataContainer& operator=(DataContainer&& o) noexcept {
        if (this != &o) {
            mType = o.mType;
            mValue = std::move(o.mValue);
            mFieldName = o.mColumnName ? *o.mColumnName : std::move(o.mFieldName);
            mColumnName = nullptr;
        }
        return *this;
    }
    void SetName(std::string name) override {
        mFieldName = std::move(name);
        mColumnName = nullptr;
    }
    const DataValue& GetOriginValue() const override { return mValue; }
    std::int64_t GetLong() const override;
    std::optional<std::string> GetString() const override;
    double GetDouble() const override;
    const std::string& GetName() const override { return mColumnName ? *mColumnName : mFieldName; }
    std::optional<Bytes> GetBytes() const override;
    EContainerDataType GetDataType() const { return mType; }

    EContainerDataType mType = EContainerDataType::None;
    DataValue mValue;
    std::string mFieldName;
    // A cell read from a result: its column's name, held once by the result (mFieldName stays empty).
    const std::string* mColumnName = nullptr;
};

}  // namespace Tarvik::Database
