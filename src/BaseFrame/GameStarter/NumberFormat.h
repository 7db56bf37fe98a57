#pragma once
// Number texts of the boot screens.
#include <string>

namespace Tarvik {

// Two decimals with "," between thousands and "." before the decimals ("1,234.50").
std::string FormatN2(double value);

}  // namespace Tarvik
