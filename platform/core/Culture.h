#pragma once
// Number formatting of the device's culture. Headless there is no device culture: it is set (default ",", "-").
#include <cstdint>
#include <string>

namespace Engine {

class CultureInfo {
public:
    std::string numberGroupSeparator = ",";
    std::string negativeSign = "-";

    static const CultureInfo& CurrentCulture();
    static void SetCurrentCulture(CultureInfo culture);

    // "N0": the integer with its digits grouped by threes ("-1,234,567").
    std::string FormatN0(int64_t value) const;
};

}  // namespace Engine
