/*
 * Strict decimal parsing behind ParseInt32 and ParseInt64, with one template for both widths.
 */
#include "BaseFrame/Common/AppEnums.h"

#include <charconv>

#include "BaseFrame/Common/ConfigUtil.h"

namespace Tarvik {

namespace {
template <class T>
bool ParseInteger(std::string_view text, T& out) {
    text = ConfigUtil::Trim(text);
    // from_chars takes a minus sign but no plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    T v{};
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Trailing text such as "12x" or an out-of-range value fails, leaving out untouched.
    if (ec != std::errc() || p != text.data() + text.size()) return false;
    out = v;
    return true;
}
}  // namespace

bool ParseInt32(std::string_view text, int& out) { return ParseInteger(text, out); }
bool ParseInt64(std::string_view text, long long& out) { return ParseInteger(text, out); }

}  // namespace Tarvik
