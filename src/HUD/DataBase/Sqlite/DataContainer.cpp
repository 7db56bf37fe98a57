/*
 * Reads a tagged value back: each getter checks mType, then the alternative the variant holds, and
 * returns zero or an empty optional when either disagrees. Nothing is converted, so a Long holding
 * 5 gives 0 from GetDouble.
 */
#include "HUD/DataBase/Sqlite/DataContainer.h"

namespace Tarvik::Database {

// An absent string still sets the type to String, while mValue keeps its default.
DataContainer::DataContainer(std::optional<std::string> val) : mType(EContainerDataType::String) {
    if (val) mValue = std::move(*val);
}

DataContainer::DataContainer(std::optional<Bytes> val) : mType(EContainerDataType::Btyes) {
    if (val) mValue = std::move(*val);
}

DataContainer::DataContainer(EContainerDataType type, DataValue value, std::string name)
    : mType(type), mValue(std::move(value)), mFieldName(std::move(name)) {}

std::int64_t DataContainer::GetLong() const {
    if (mType != EContainerDataType::Long) return 0;
    const auto* v = std::get_if<std::int64_t>(&mValue);
    // A result of 0 can be a stored zero or a Long whose variant holds no integer.
    return v ? *v : 0;
}

std::optional<std::string> DataContainer::GetString() const {
    if (mType != EContainerDataType::String) return std::nullopt;
    const auto* v = std::get_if<std::string>(&mValue);
    if (!v) return std::nullopt;
    return *v;
}

double DataContainer::GetDouble() const {
    if (mType != EContainerDataType::Double) return 0;
    const auto* v = std::get_if<double>(&mValue);
    return v ? *v : 0;
}

std::optional<Bytes> DataContainer::GetBytes() const {
    if (mType != EContainerDataType::Btyes) return std::nullopt;
    const auto* v = std::get_if<Bytes>(&mValue);
    if (!v) return std::nullopt;
    // Copies the whole array on each call; GetOriginValue gives a reference instead.
    return *v;
}

}  // namespace Tarvik::Database
