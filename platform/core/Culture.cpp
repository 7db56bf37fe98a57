/*
 * Holds one process-wide number format and writes integers with their digits grouped by threes.
 */
#include "platform/core/Culture.h"

namespace Engine {
namespace {

CultureInfo& Current() {
    static CultureInfo c;
    return c;
}

}  // namespace

const CultureInfo& CultureInfo::CurrentCulture() { return Current(); }

void CultureInfo::SetCurrentCulture(CultureInfo culture) { Current() = std::move(culture); }

std::string CultureInfo::FormatN0(int64_t value) const {
    // Unsigned magnitude, so the lowest value does not overflow.
    uint64_t m = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = std::to_string(m);
    std::string out = value < 0 ? negativeSign : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where a multiple of three digits is left: 1234567 gets one before
        // the 2 and the 5, while i > 0 keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += numberGroupSeparator;
        out += digits[i];
    }
    return out;
}

}  // namespace Engine
