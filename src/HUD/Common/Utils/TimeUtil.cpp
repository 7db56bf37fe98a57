/*
 * Converts between Unix seconds and dates, and formats durations and dates as text. Timestamps are
 * measured as ticks from a fixed UTC epoch and rounded to the wanted unit, while the day test and
 * FormatUtcSecondTimestamp go through local time. The functions keep no state between calls; those
 * that need the current time read the device clock.
 */
#include "HUD/Common/Utils/TimeUtil.h"

#include <cmath>

#include "platform/core/Debug.h"

namespace Tarvik {
namespace {

const DateTime kUnixEpochUtc(DateTime::UnixEpochTicks, DateTimeKind::Utc);

// Pads to at least two digits and never cuts: 7 gives "07", 125 gives "125".
void AppendTwoDigits(std::string& out, long long v) {
    if (v < 10) out += '0';
    out += std::to_string(v);
}

// Ticks since the epoch rounded to a unit, halves to even.
int64_t RoundTicks(int64_t ticks, int64_t unit) {
    // Division truncates toward zero, so a negative remainder is shifted to get the floor: -7 with
    // unit 10 becomes q = -1, r = 3.
    int64_t q = ticks / unit, r = ticks % unit;
    if (r < 0) {
        r += unit;
        --q;
    }
    // With unit 10, 25 stays at 2 and 35 goes up to 4.
    if (r * 2 > unit || (r * 2 == unit && (q & 1))) ++q;
    return q;
}

}  // namespace

bool TimeUtil::IsDateTimeLocalToday(const DateTime& dt) {
    // One clock reading, so that midnight cannot fall between the three comparisons.
    DateTime now = DateTime::Now();
    return dt.Year() == now.Year() && dt.Month() == now.Month() && dt.Day() == now.Day();
}

bool TimeUtil::IsUnixSecondsLocalToday(double num) { return IsDateTimeLocalToday(LocalDateTimeOfUnixSeconds(num)); }

DateTime TimeUtil::LocalDateTimeOfUnixSeconds(double sec) { return DateTime::LocalFromUnixSeconds(sec); }

DateTime TimeUtil::UtcDateTimeOfUnixSeconds(double sec) { return kUnixEpochUtc.AddSeconds(sec); }

int64_t TimeUtil::UnixSecondsOfUtcNow() {
    return RoundTicks((DateTime::UtcNow() - kUnixEpochUtc).ticks, DateTime::TicksPerSecond);
}

int64_t TimeUtil::UnixMilliSecondsOfUtcNow() { return RoundTicks((DateTime::UtcNow() - kUnixEpochUtc).ticks, 10000); }

DateTime TimeUtil::UtcDateTimeOfUnixStart() { return DateTime(1970, 1, 1); }

int TimeUtil::Seconds2Day(float seconds) {
    // The negated test also sends NaN to 0. From one day on, part days round up: 86399 gives 0,
    // 86400 gives 1, 100000 gives 2.
    if (!(seconds >= DaySeconds)) return 0;
    return static_cast<int>(std::ceil(static_cast<double>(seconds) / DaySeconds));
}

// Hours left after whole days: 90000 gives 1.
int TimeUtil::Seconds2Hour(int seconds) { return (seconds % DaySeconds) / HourSeconds; }

std::string TimeUtil::TimeFormatForSeconds(int seconds, const std::string& sep) {
    if (seconds <= 0) return "00" + sep + "00" + sep + "00";
    std::string out;
    // Hours are not wrapped into days: 3725 with ":" gives "01:02:05", 360000 gives "100:00:00".
    AppendTwoDigits(out, seconds / 3600);
    out += sep;
    AppendTwoDigits(out, seconds % 3600 / 60);
    out += sep;
    AppendTwoDigits(out, seconds % 60);
    return out;
}

std::string TimeUtil::Seconds2MMSS(int seconds, const std::string& sep) {
    if (seconds <= 0) return "00" + sep + "00";
    std::string out;
    // Minutes run past 59: 3725 gives "62:05".
    AppendTwoDigits(out, seconds / 60);
    out += sep;
    AppendTwoDigits(out, seconds % 60);
    return out;
}

std::string TimeUtil::TimeFormatForDateTime(const DateTime& dt, const std::string& format) { return dt.ToString(format); }

std::string TimeUtil::FormatUtcSecondTimestamp(int64_t timestamp, const std::string& format) {
    return TimeFormatForDateTime(LocalDateTimeOfUnixSeconds(static_cast<double>(timestamp)), format);
}

TimeSpan TimeUtil::GetPastSpan(int lastSeconds, int curSeconds) {
    // Tested first, so equal or reversed stamps give an empty span without a log entry, even when
    // negative.
    if (lastSeconds >= curSeconds) return TimeSpan{};
    if (lastSeconds < 0 || curSeconds < 0) {
        Engine::Debug::LogError("negative timp stamp!");
        return TimeSpan{};
    }
    // Widened first, so the tick count is computed in 64 bits.
    return TimeSpan{(static_cast<int64_t>(curSeconds) - lastSeconds) * TimeSpan::TicksPerSecond};
}

int TimeUtil::GetPastDays(int lastSeconds, int curSeconds) { return GetPastSpan(lastSeconds, curSeconds).Days(); }

int TimeUtil::GetUtcSecondsForDay() {
    DateTime now = DateTime::UtcNow();
    return now.Hour() * 3600 + now.Minute() * 60 + now.Second();
}

}  // namespace Tarvik
