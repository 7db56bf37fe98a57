/*
 * Writes dates as short texts and reads one of the formats back. SafeTimeStamp and
 * SerializeDateTime share Joined and differ in their separators; DeserializeDateTime reverses the
 * latter by splitting at the dashes and parsing six numbers. It reports failure through the
 * minimum date, never by a parse error, and fractions of a second do not survive the round trip.
 */
#include "BaseFrame/Common/TimeExtensions.h"

#include <cctype>
#include <climits>
#include <vector>

namespace Tarvik {
namespace {

// Numbers are not padded: 5 March 2024, 07:08:09 with dashes becomes "2024-3-5-7-8-9".
std::string Joined(const DateTime& t, const char* const seps[5]) {
    std::string out;
    out.reserve(24);
    const int parts[6] = {t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(), t.Second()};
    for (int i = 0; i < 6; ++i) {
        out += std::to_string(parts[i]);
        if (i < 5) out += seps[i];
    }
    return out;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A 32-bit integer with optional surrounding white space and a leading sign.
bool ParseInt32(std::string_view s, int& out) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    if (b == e) return false;
    bool neg = false;
    if (s[b] == '+' || s[b] == '-') {
        neg = s[b] == '-';
        ++b;
    }
    if (b == e) return false;
    long long v = 0;
    for (size_t i = b; i < e; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        // One above INT_MAX is let through so that "-2147483648" can still be negated; the range
        // check after the loop rejects it without the minus. Stopping here also keeps v from
        // overflowing on long digit runs.
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (neg) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

std::string TimeExtensions::ToShortTimeStamp(const DateTime& date) { return date.ToString("yyMMddHHmm"); }

std::string TimeExtensions::SafeTimeStamp(const DateTime& date) {
    static const char* const seps[5] = {"-", "-", "-", "h", "m"};
    return Joined(date, seps) + "s";
}

std::string TimeExtensions::SerializeDateTime(const DateTime& time) {
    static const char* const seps[5] = {"-", "-", "-", "-", "-"};
    return Joined(time, seps);
}

DateTime TimeExtensions::DeserializeDateTime(std::string_view time) {
    bool blank = true;
    for (char c : time)
        if (!IsSpace(c)) blank = false;
    if (blank) return DateTime::MinValue();
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t dash = time.find('-', start);
        // Adjacent dashes give an empty piece, which ParseInt32 refuses. Every dash is a
        // separator, so no piece can carry a minus sign.
        parts.push_back(time.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    if (parts.size() != 6) return DateTime::MinValue();
    int v[6];
    for (int i = 0; i < 6; ++i)
        if (!ParseInt32(parts[i], v[i])) return DateTime::MinValue();
    // Six readable numbers need not form a date, so they are checked before the constructor sees
    // them.
    if (!DateTime::IsValid(v[0], v[1], v[2], v[3], v[4], v[5])) return DateTime::MinValue();
    return DateTime(v[0], v[1], v[2], v[3], v[4], v[5]);
}

}  // namespace Tarvik
