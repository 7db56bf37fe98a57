/*
 * Converts between calendar fields and a count of 100 ns ticks, reads the clock and renders dates
 * by pattern. A date holds just its ticks and a kind: the constructor packs fields into ticks
 * through DaysFromCivil, and Year, Month, Day and ToString unpack them through CivilFromDays. The
 * current time comes from UnixMicrosNow, where a replacement clock, shared under a mutex, can
 * stand in for the system one. Zone rules are left to the C library, both for local times and for
 * the offsets ToString writes.
 */
#include "BaseFrame/Common/DateTime.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <stdexcept>

namespace Tarvik {
namespace {

constexpr int64_t kDaysTo1970 = 719162;  // 0001-01-01 .. 1970-01-01
constexpr int64_t kMaxDays = 3652059;    // 0001-01-01 .. 10000-01-01

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of its year.
    y -= m <= 2;
    // An era is 400 years, or 146097 days; the y - 399 makes the division round down for negative
    // years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year. For 2024-03-01 doy is 0 and doe is 8766, so the result is 5
    // * 146097 + 8766 - 719468 = 19783.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil; both must keep the same March-based year and the same 719468 shift.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Leap days are taken out before dividing by 365, or the last day of a leap year would spill
    // into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// Guards sTestClock; the atomic flag lets readers skip the lock while no replacement is set.
std::mutex sClockMutex;
std::function<int64_t()> sTestClock;
std::atomic<bool> sHasTestClock{false};

int64_t UnixMicrosNow() {
    if (sHasTestClock.load(std::memory_order_acquire)) {
        std::lock_guard lock(sClockMutex);
        // Tested again under the lock, since the clock may have been removed after the flag was
        // read. It runs with the mutex held, so it must not call Now, UtcNow or SetClockForTests.
        if (sTestClock) return sTestClock();
    }
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The width counts digits only: a minus sign comes on top, and longer numbers are not cut.
void AppendPadded(std::string& out, long long v, int width) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (v < 0) out += '-';
    for (int i = static_cast<int>(digits.size()); i < width; ++i) out += '0';
    out += digits;
}

// Offset from UTC, in minutes, of the local wall time of `dt` (system zone).
long LocalOffsetMinutes(const DateTime& dt) {
    std::tm tm{};
    tm.tm_year = dt.Year() - 1900;
    tm.tm_mon = dt.Month() - 1;
    tm.tm_mday = dt.Day();
    tm.tm_hour = dt.Hour();
    tm.tm_min = dt.Minute();
    tm.tm_sec = dt.Second();
    // A negative value lets mktime decide whether daylight saving time applies to this wall time.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    std::tm local{};
    if (t == static_cast<std::time_t>(-1) || !localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff / 60;
}

// For 210 minutes, form 1 gives "+3", form 2 "+03" and form 3 "+03:30".
void AppendOffset(std::string& out, long minutes, int form) {
    out += minutes < 0 ? '-' : '+';
    long a = minutes < 0 ? -minutes : minutes;
    if (form == 1) {
        out += std::to_string(a / 60);
        return;
    }
    AppendPadded(out, a / 60, 2);
    if (form >= 3) {
        out += ':';
        AppendPadded(out, a % 60, 2);
    }
}

// Expands a one-letter standard format to a custom pattern; null makes ToString throw.
const char* StandardPattern(char c) {
    switch (c) {
        case 'd': return "MM/dd/yyyy";
        case 'D': return "dddd, dd MMMM yyyy";
        case 'f': return "dddd, dd MMMM yyyy HH:mm";
        case 'F': return "dddd, dd MMMM yyyy HH:mm:ss";
        case 'g': return "MM/dd/yyyy HH:mm";
        case 'G': return "MM/dd/yyyy HH:mm:ss";
        case 'm': case 'M': return "MMMM dd";
        case 'o': case 'O': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
        // GMT has to be quoted, or its M would be read as a month number.
        case 'r': case 'R': return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
        case 's': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
        case 't': return "HH:mm";
        case 'T': return "HH:mm:ss";
        case 'u': return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
        case 'y': case 'Y': return "yyyy MMMM";
        default: return nullptr;
    }
}

}  // namespace

TimeSpan TimeSpan::FromSeconds(double seconds) {
    return TimeSpan{static_cast<int64_t>(std::llround(seconds * TicksPerSecond))};
}

int DateTime::DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool DateTime::IsValid(int year, int month, int day, int hour, int minute, int second) {
    // The month is checked before DaysInMonth, and the day is held against the real month length:
    // 1900-02-29 fails, 2000-02-29 passes.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) &&
           hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind) : mKind(kind) {
    if (!IsValid(year, month, day, hour, minute, second))
        throw std::out_of_range("Year, Month, and Day parameters describe an un-representable DateTime.");
    // Moves the day count's origin from 1970 to 0001-01-01, which becomes day 0.
    int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kDaysTo1970;
    mTicks = days * TicksPerDay + (static_cast<int64_t>(hour) * 3600 + minute * 60 + second) * TicksPerSecond;
}

DateTime::DateTime(int64_t ticks, DateTimeKind kind) : mTicks(ticks), mKind(kind) {
    if (ticks < 0 || ticks > MaxTicks) throw std::out_of_range("Ticks must be between DateTime.MinValue and MaxValue.");
}

void DateTime::Civil(int& y, int& m, int& d) const { CivilFromDays(mTicks / TicksPerDay - kDaysTo1970, y, m, d); }

int DateTime::Year() const {
    int y, m, d;
    Civil(y, m, d);
    return y;
}
int DateTime::Month() const {
    int y, m, d;
    Civil(y, m, d);
    return m;
}
int DateTime::Day() const {
    int y, m, d;
    Civil(y, m, d);
    return d;
}

DateTime DateTime::AddTicks(int64_t ticks) const {
    // Compares against the remaining room instead of adding first, because the sum itself could
    // overflow.
    if ((ticks > 0 && mTicks > MaxTicks - ticks) || (ticks < 0 && mTicks < -ticks))
        throw std::out_of_range("The added or subtracted value results in an un-representable DateTime.");
    return DateTime(mTicks + ticks, mKind);
}

DateTime DateTime::AddSeconds(double seconds) const {
    double t = seconds * TicksPerSecond;
    // Checked before rounding, as llround has no defined result for NaN or huge values. Adding
    // 1.0004 s then moves the date by 10000000 ticks, and 1.0006 s by 10010000.
    if (!std::isfinite(t) || std::fabs(t) > static_cast<double>(MaxTicks))
        throw std::out_of_range("The added or subtracted value results in an un-representable DateTime.");
    // Whole milliseconds, as the engine's calendar does.
    return AddTicks(static_cast<int64_t>(std::llround(seconds * 1000.0)) * 10000);
}

void DateTime::SetClockForTests(std::function<int64_t()> unixMicros) {
    std::lock_guard lock(sClockMutex);
    sTestClock = std::move(unixMicros);
    // Set after the function is in place; an empty function clears the flag and brings back the
    // system clock.
    sHasTestClock.store(static_cast<bool>(sTestClock), std::memory_order_release);
}

DateTime DateTime::UtcNow() { return DateTime(UnixEpochTicks + UnixMicrosNow() * 10, DateTimeKind::Utc); }

// Goes through LocalFromUnixSeconds and so is rounded to whole milliseconds, while UtcNow keeps
// microseconds.
DateTime DateTime::Now() { return LocalFromUnixSeconds(static_cast<double>(UnixMicrosNow()) / 1e6); }

DateTime DateTime::LocalFromUnixSeconds(double seconds) {
    // Keeps the cast to time_t in range; years outside 1 to 9999 that pass here are rejected by
    // the constructor below.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 4e11)
        throw std::out_of_range("The added or subtracted value results in an un-representable DateTime.");
    // Rounding down keeps the fraction non-negative before 1970 too: -0.25 becomes second -1 plus
    // 750 ms.
    double whole = std::floor(seconds);
    std::time_t t = static_cast<std::time_t>(whole);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) throw std::out_of_range("local time unavailable");
    // A leap second reported as 60 is held at 59, since the constructor would throw for it.
    DateTime base(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59),
                  DateTimeKind::Local);
    // A fraction such as 0.9996 rounds to 1000 ms; AddTicks carries it into the next second.
    return base.AddTicks(static_cast<int64_t>(std::llround((seconds - whole) * 1000.0)) * 10000);
}

std::string DateTime::ToString(std::string_view pattern) const {
    if (pattern.empty()) pattern = "G";
    // A single letter is a standard format, so a lone custom letter has to be written as "%d".
    if (pattern.size() == 1) {
        const char* std = StandardPattern(pattern[0]);
        if (!std) throw std::invalid_argument("Input string was not in a correct format.");
        pattern = std;
    }
    int y, mo, d;
    Civil(y, mo, d);
    std::string out;
    out.reserve(pattern.size() + 8);
    size_t i = 0;
    const size_t n = pattern.size();
    while (i < n) {
        char c = pattern[i];
        // The number of equal letters in a row selects the form; cases that consume a different
        // length overwrite run.
        size_t run = 1;
        while (i + run < n && pattern[i + run] == c) ++run;
        switch (c) {
            case 'y':
                if (run <= 2) AppendPadded(out, y % 100, static_cast<int>(run));
                else AppendPadded(out, y, static_cast<int>(run));
                break;
            case 'M':
                if (run <= 2) AppendPadded(out, mo, static_cast<int>(run));
                else if (run == 3) out.append(kMonthNames[mo - 1], 3);
                else out += kMonthNames[mo - 1];
                break;
            case 'd':
                if (run <= 2) AppendPadded(out, d, static_cast<int>(run));
                else if (run == 3) out.append(kDayNames[DayOfWeek()], 3);
                else out += kDayNames[DayOfWeek()];
                break;
            case 'H': AppendPadded(out, Hour(), run >= 2 ? 2 : 1); break;
            // Hours 0 and 12 both show as 12 on the twelve-hour clock.
            case 'h': AppendPadded(out, Hour() % 12 == 0 ? 12 : Hour() % 12, run >= 2 ? 2 : 1); break;
            case 'm': AppendPadded(out, Minute(), run >= 2 ? 2 : 1); break;
            case 's': AppendPadded(out, Second(), run >= 2 ? 2 : 1); break;
            case 'f':
            case 'F': {
                if (run > 7) throw std::invalid_argument("Input string was not in a correct format.");
                std::string frac;
                AppendPadded(frac, mTicks % TicksPerSecond, 7);
                // Cuts the seven digits without rounding: a fraction of 1299999 ticks under "fff"
                // gives "129".
                frac.resize(run);
                if (c == 'F') {
                    while (!frac.empty() && frac.back() == '0') frac.pop_back();
                    // With no digits left the decimal point goes too, so "ss.FFF" at a whole
                    // second gives just the seconds.
                    if (frac.empty() && !out.empty() && out.back() == '.') out.pop_back();
                }
                out += frac;
                break;
            }
            case 't':
                if (run == 1) out += Hour() < 12 ? 'A' : 'P';
                else out += Hour() < 12 ? "AM" : "PM";
                break;
            case 'g': out += "A.D."; break;
            case 'z': AppendOffset(out, LocalOffsetMinutes(*this), run >= 3 ? 3 : static_cast<int>(run)); break;
            case 'K':
                // Each K stands for itself, however many follow; an unspecified kind writes
                // nothing.
                run = 1;
                if (mKind == DateTimeKind::Utc) out += 'Z';
                else if (mKind == DateTimeKind::Local) AppendOffset(out, LocalOffsetMinutes(*this), 3);
                break;
            case '\'':
            case '"': {
                size_t end = pattern.find(c, i + 1);
                if (end == std::string_view::npos) throw std::invalid_argument("Cannot find a matching quote character.");
                out.append(pattern.substr(i + 1, end - i - 1));
                // Covers both quotes and the text between them, replacing the count of repeated
                // quote characters.
                run = end - i + 1;
                break;
            }
            case '\\':
                if (i + 1 >= n) throw std::invalid_argument("Input string was not in a correct format.");
                out += pattern[i + 1];
                run = 2;
                break;
            case '%':
                // "%x" formats x as a one-letter custom pattern.
                if (i + 1 >= n || pattern[i + 1] == '%') throw std::invalid_argument("Input string was not in a correct format.");
                // Skips just the percent sign; the next pass formats the letter after it.
                run = 1;
                break;
            default:
                out.append(run, c);
                break;
        }
        i += run;
    }
    return out;
}

}  // namespace Tarvik
