#pragma once
// The kind of a cell or a statement parameter.

namespace Tarvik::Database {

enum class EContainerDataType : int { None = 0, Long = 1, Double = 2, String = 3, Btyes = 4 };

}  // namespace Tarvik::Database
