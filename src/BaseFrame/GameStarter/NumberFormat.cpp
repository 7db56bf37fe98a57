/*
 * Prints a double with two fixed decimals, then inserts the thousands commas into the finished
 * text; NaN and infinities return early as words.
 */
#include "BaseFrame/GameStarter/NumberFormat.h"

#include <cmath>
#include <cstdio>

namespace Tarvik {

std::string FormatN2(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string s(buf);
    const size_t start = s[0] == '-' ? 1 : 0;
    size_t dot = s.find('.');
    if (dot == std::string::npos) dot = s.size();
    // Commas go in from the right, so positions still to come stay valid: 1234567.50 has its dot
    // at 7, giving inserts at 4 and 1. The start offset keeps a comma from following a minus sign.
    for (size_t i = dot; i > start + 3; i -= 3) s.insert(i - 3, 1, ',');
    return s;
}

}  // namespace Tarvik
