/*
 * Turns an amount into text: the double is cut to a whole number, its magnitude is laid out in the
 * chosen style, and the sign goes in front last.
 */
#include "HUD/Common/Utils/Kolvo/KolvoTools.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Tarvik {
namespace {

std::int64_t Truncate(double v) {
    if (std::isnan(v)) return 0;
    // Converting an out-of-range double is undefined, so the limits are tested first. 2^63 itself
    // does not fit but -2^63 does, hence >= here and < below.
    if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (v < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

std::string Grouped(std::uint64_t a, char separator) {
    std::string digits = std::to_string(a), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits left are a multiple of three: 1234567 splits at 6
        // and 3 left, giving 1,234,567.
        if (i && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

std::string Short(std::uint64_t a, bool decimals) {
    if (a < 1000) return std::to_string(a);
    static const char* const kUnits[] = {"", "K", "M", "B", "T", "MB", "BB"};
    int n = 0;
    std::uint64_t top = 0, r = 0;
    // 1234567 gives top 1234, then top 1 and r 234 with n = 2, so 1.23M. The largest magnitude,
    // 2^63, ends at n = 6, the last unit.
    for (;;) {
        top = a / 1000;
        r = a % 1000;
        ++n;
        if (a <= 999999) break;
        a = top;
    }
    std::string body = std::to_string(top);
    if (decimals && r != 0) {
        body += '.';
        // Decimals are cut, not rounded, and a zero second one is dropped: 1999 gives 1.99K, 1500
        // gives 1.5K.
        if ((r / 10) % 10 == 0) {
            body += static_cast<char>('0' + r / 100);
        } else {
            body += static_cast<char>('0' + r / 100);
            body += static_cast<char>('0' + (r / 10) % 10);
        }
    }
    return body + kUnits[n];
}

}  // namespace

std::string KolvoTools::GetMonyString(double JQ, int iType, bool bShowPlusFlag) {
    const std::int64_t v = Truncate(JQ);
    // Negating as unsigned also works for the lowest 64-bit value, whose magnitude has no signed
    // form.
    const std::uint64_t a = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    std::string body;
    switch (iType) {
        case 0: body = Short(a, true); break;
        case 2: body = Short(a, false); break;
        case 1: body = Grouped(a, ','); break;
        case 4: body = Grouped(a, '.'); break;
        default: body = std::to_string(a); break;
    }
    if (v < 0) return "-" + body;
    return bShowPlusFlag ? "+" + body : body;
}

}  // namespace Tarvik
